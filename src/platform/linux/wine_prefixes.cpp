/*
 * Looks through the places where Winetricks, Steam, Bottles, Lutris, PlayOnLinux and Wine itself
 * keep prefixes and returns what it finds as MachineLocation entries. FindWinePrefixes hands the
 * search folders to Discovery::Run, which visits the places in a fixed order and passes candidates
 * to Add. Add drops a prefix already seen under its real path and notes what an incomplete one
 * lacks, so the first place to list a prefix decides its kind and name. Folder listings and the
 * files read here must resolve to somewhere inside the place they were found in. Missing or
 * unreadable places are skipped without an error.
 */
#include "platform/linux/wine_prefixes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "base/files.h"
#include "platform/linux/lutris_game_file.h"
#include "platform/linux/steam_files.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxSteamFileBytes = 4u << 20;  // libraryfolders.vdf, appmanifest_*.acf
constexpr std::size_t kMaxGameFileBytes = 1u << 20;   // a Lutris game file
// Counts accepted entries, not those looked at. The cut happens before sorting, so beyond it the
// directory's own order decides which entries stay.
constexpr std::size_t kMaxEntries = 10000;            // folders taken from one place

// A relative value counts as unset: "data" gives an empty path, and FromEnvironment then falls
// back to the default below the home.
fs::path EnvPath(const char* name) {
  const char* value = std::getenv(name);
  return value && *value == '/' ? fs::path(value) : fs::path();
}

// Resolves links and "..", which needs the whole path to exist. A missing file, a loop of links or
// a denied folder gives an empty path, which callers read as "not there".
fs::path Canonical(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  return ec ? fs::path() : real;
}

// Both paths must be canonical, as this compares text. With root /a/lib, /a/lib/x is inside, while
// /a/library is not, because the character after the root is "r" and not "/". The root itself does
// not count. Root "/" needs its own case, since it already ends in the separator.
bool Inside(const fs::path& real, const fs::path& root) {
  const std::string& r = root.native();
  const std::string& p = real.native();
  if (r == "/") return !p.empty();
  return p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/';
}

// A place where prefixes are kept: the path as named and where it really is.
struct Root {
  // Used to build the paths that are reported, so users see the location as they know it.
  fs::path named;
  // Used as the border for Inside; a link at the root itself has already been followed here.
  fs::path real;
};

std::optional<Root> OpenRoot(const fs::path& named) {
  std::error_code ec;
  fs::path real = Canonical(named);
  if (real.empty() || !fs::is_directory(real, ec)) return std::nullopt;
  return Root{named, std::move(real)};
}

// `path` below the root, when it is there and stays inside the root however its links go.
std::optional<fs::path> Below(const Root& root, const fs::path& path) {
  fs::path real = Canonical(path);
  if (real.empty() || !Inside(real, root.real)) return std::nullopt;
  return real;
}

// The folders of `folder` (inside `root`) that stay inside the root, by name; hidden ones left out.
std::vector<std::string> FoldersIn(const Root& root, const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error on opening or advancing ends the loop and keeps the names gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && names.size() < kMaxEntries; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A link to a folder elsewhere in the same root is accepted and listed under the link's name.
    const auto real = Below(root, it->path());
    std::error_code dirError;
    if (real && fs::is_directory(*real, dirError)) names.push_back(name);
  }
  // Directory order is unspecified; sorting keeps the list, and the "~2" suffixes given later, the
  // same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Expects at least one name. Three give "no system.reg, user.reg or drive_c", two give "no
// system.reg or user.reg".
std::string JoinMissing(const std::vector<const char*>& missing) {
  std::string out = "no ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i) out += i + 1 == missing.size() ? " or " : ", ";
    out += missing[i];
  }
  return out;
}

// What keeps `prefix` from being a whole Wine prefix; empty when nothing does.
std::string PrefixProblem(const fs::path& prefix) {
  std::error_code ec;
  if (!fs::is_directory(prefix, ec)) return "no such folder";
  std::vector<const char*> missing;
  // symlink_status looks at the name without following it, so a link counts as present even when
  // its target is gone.
  for (const char* name : {"system.reg", "user.reg", "drive_c"})
    if (std::error_code e; !fs::exists(fs::symlink_status(prefix / name, e))) missing.push_back(name);
  return missing.empty() ? std::string() : JoinMissing(missing);
}

std::optional<std::string> ReadBelow(const Root& root, const fs::path& file, std::size_t maxBytes) {
  const auto real = Below(root, file);
  if (!real) return std::nullopt;
  return ReadFileBytes(*real, maxBytes);
}

// Good for one Run, which moves the result out. It keeps a reference to the search, which must
// outlive it.
class Discovery {
 public:
  explicit Discovery(const PrefixSearch& search) : search_(search) {}

  std::vector<MachineLocation> Run() {
    FolderPlace(MachineKind::Winetricks, "winetricks", search_.dataHome / "wineprefixes");
    Steam();
    FolderPlace(MachineKind::Bottles, "bottles", search_.dataHome / "bottles" / "bottles");
    FolderPlace(MachineKind::Bottles, "bottles",
                search_.home / ".var" / "app" / "com.usebottles.bottles" / "data" / "bottles" / "bottles");
    Lutris();
    FolderPlace(MachineKind::PlayOnLinux, "playonlinux", search_.home / ".PlayOnLinux" / "wineprefix");
    // Wine comes last so that a $WINEPREFIX pointing at, say, a bottle is listed as that bottle.
    // What is left goes to the front of the list.
    std::vector<MachineLocation> wine = Wine();
    found_.insert(found_.begin(), wine.begin(), wine.end());
    // Must follow the insertion: the first holder of a name in the final order keeps it without a
    // suffix.
    UniqueNames();
    return std::move(found_);
  }

 private:
  // Lists the prefix unless it was found before; false when it was.
  bool Add(MachineKind kind, std::string name, std::string title, const fs::path& prefix, std::string problem = {}) {
    fs::path real = Canonical(prefix);
    // A prefix that does not exist has no real path, so its cleaned-up text serves as the key:
    // /p/a/../b and /p/b still count as one.
    if (!seen_.insert(real.empty() ? prefix.lexically_normal().native() : real.native()).second) return false;
    // A problem the caller already knows takes precedence over the check.
    if (problem.empty()) problem = PrefixProblem(prefix);
    found_.push_back({kind, std::move(name), std::move(title), prefix, std::move(problem)});
    return true;
  }

  void FolderPlace(MachineKind kind, const char* tag, const fs::path& place) {
    const auto root = OpenRoot(place);
    if (!root) return;
    for (const std::string& name : FoldersIn(*root, root->named)) Add(kind, std::string(tag) + ":" + name, {}, root->named / name);
  }

  // Works in two passes, first gathering the libraries and then their prefixes, because a game's
  // manifest may lie in another library than its compatdata folder.
  void Steam() {
    const fs::path flatpak = search_.home / ".var" / "app" / "com.valvesoftware.Steam";
    std::vector<Root> libraries;
    std::set<std::string> known;
    // Returns the root even when it was known already, and nothing when the path is no folder.
    // Libraries are compared by real path, so several links to one Steam folder add it once.
    const auto addLibrary = [&](const fs::path& path) {
      auto root = OpenRoot(path);
      if (root && known.insert(root->real.native()).second) libraries.push_back(*root);  // a copy: root is read on
      return root;
    };
    for (const fs::path& steam : {search_.dataHome / "Steam", search_.home / ".steam" / "steam",
                                  search_.home / ".steam" / "root", flatpak / ".local" / "share" / "Steam",
                                  flatpak / "data" / "Steam"}) {
      const auto root = addLibrary(steam);
      if (!root) continue;
      for (const fs::path& vdf : {root->named / "steamapps" / "libraryfolders.vdf", root->named / "config" / "libraryfolders.vdf"}) {
        const auto text = ReadBelow(*root, vdf, kMaxSteamFileBytes);
        if (!text) continue;
        // Libraries named here are added but not searched for further library lists.
        for (const std::string& path : SteamLibraryPaths(*text))
          if (!path.empty() && path[0] == '/') addLibrary(path);
      }
    }
    for (const Root& library : libraries) {
      const fs::path compat = library.named / "steamapps" / "compatdata";
      // FoldersIn checks the entries but not the folder it is given, so a compatdata linked out of
      // the library has to be stopped here.
      if (!Below(library, compat)) continue;
      for (const std::string& appid : FoldersIn(library, compat)) {
        // Prefix folders are named by app number; "123" passes, "123a" is skipped.
        if (appid.find_first_not_of("0123456789") != std::string::npos) continue;
        const fs::path pfx = compat / appid / "pfx";
        std::error_code ec;
        // Without following the link, three cases stay apart: no pfx is listed with a note, a pfx
        // that resolves inside the library is checked as usual, and a dangling or outward link is
        // skipped.
        const bool there = fs::exists(fs::symlink_status(pfx, ec));
        if (there && !Below(library, pfx)) continue;  // a link out of the library
        Add(MachineKind::Proton, "proton:" + appid, GameName(libraries, appid), pfx, there ? "" : "no pfx (not made yet)");
      }
    }
  }

  // The first library whose manifest yields a name wins; the title stays empty when none does.
  static std::string GameName(const std::vector<Root>& libraries, const std::string& appid) {
    for (const Root& library : libraries)
      if (const auto acf = ReadBelow(library, library.named / "steamapps" / ("appmanifest_" + appid + ".acf"), kMaxSteamFileBytes))
        if (std::string name = SteamAppName(*acf); !name.empty()) return name;
    return {};
  }

  void Lutris() {
    const fs::path flatpak = search_.home / ".var" / "app" / "net.lutris.Lutris";
    for (const fs::path& games : {search_.configHome / "lutris" / "games", search_.dataHome / "lutris" / "games",
                                  flatpak / "config" / "lutris" / "games", flatpak / "data" / "lutris" / "games"}) {
      const auto root = OpenRoot(games);
      if (!root) continue;
      std::vector<fs::path> files;
      std::error_code ec;
      for (fs::directory_iterator it(root->named, ec), end; !ec && it != end && files.size() < kMaxEntries; it.increment(ec))
        if (it->path().extension() == ".yml") files.push_back(it->path());
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        // The game file must stay inside its folder, but the prefix it names may lie anywhere.
        const auto text = ReadBelow(*root, file, kMaxGameFileBytes);
        if (!text) continue;
        const LutrisGameFile game = ReadLutrisGameFile(*text);
        fs::path prefix;
        // Both characters of "~/" are cut, because joining a path that starts with "/" would
        // discard the home: "~/Games/x" becomes "Games/x" below the home.
        if (game.prefix.rfind("~/", 0) == 0) prefix = search_.home / game.prefix.substr(2);
        else if (!game.prefix.empty() && game.prefix[0] == '/') prefix = game.prefix;
        // Reached with an empty prefix when the file names none or gives a relative one. An
        // absolute prefix that no longer exists is still listed, with its problem.
        if (prefix.empty()) continue;
        // Without a slug the file name serves: foo-12.yml gives "lutris:foo-12".
        std::string slug = game.slug.empty() ? file.stem().string() : game.slug;
        Add(MachineKind::Lutris, "lutris:" + slug, game.name, prefix.lexically_normal());
      }
    }
  }

  // Returns its entries apart from found_ so that Run can put them in front.
  std::vector<MachineLocation> Wine() {
    std::vector<MachineLocation> wine;
    const fs::path usual = search_.home / ".wine";
    const fs::path usualReal = Canonical(usual);
    for (const fs::path& prefix : {search_.winePrefix, usual}) {
      if (prefix.empty() || !OpenRoot(prefix)) continue;
      const fs::path real = Canonical(prefix);
      // Compared by real path, so a $WINEPREFIX that links to ~/.wine is plain "wine"; one at
      // /data/games becomes "wine:games".
      std::string name = !usualReal.empty() && real == usualReal ? "wine" : "wine:" + real.filename().string();
      const std::size_t before = found_.size();
      if (Add(MachineKind::Wine, std::move(name), {}, prefix)) {
        wine.push_back(found_.back());
        // Takes the entry back out of found_, while seen_ keeps its path, so the second round
        // cannot list the same prefix again.
        found_.resize(before);
      }
    }
    return wine;
  }

  // A second machine of the same name is told apart by "~2", a third by "~3".
  void UniqueNames() {
    // Counts the names as they were before a suffix is added.
    std::map<std::string, int> count;
    for (MachineLocation& m : found_)
      if (const int n = ++count[m.name]; n > 1) m.name += "~" + std::to_string(n);
  }

  const PrefixSearch& search_;
  std::vector<MachineLocation> found_;
  // Real paths of the prefixes listed so far, or cleaned-up paths for those that do not exist.
  std::set<std::string> seen_;
};

}  // namespace

PrefixSearch PrefixSearch::FromEnvironment() {
  PrefixSearch search;
  const char* home = std::getenv("HOME");
  search.home = home && *home ? fs::path(home) : fs::path();
  search.dataHome = EnvPath("XDG_DATA_HOME");
  if (search.dataHome.empty() && !search.home.empty()) search.dataHome = search.home / ".local" / "share";
  search.configHome = EnvPath("XDG_CONFIG_HOME");
  if (search.configHome.empty() && !search.home.empty()) search.configHome = search.home / ".config";
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) {
    std::error_code ec;
    // A relative value is taken from the current folder. On failure the path stays empty and
    // Wine() passes over it.
    search.winePrefix = fs::absolute(prefix, ec);
  }
  return search;
}

std::vector<MachineLocation> FindWinePrefixes(const PrefixSearch& search) {
  // With an empty home, paths such as ".wine" would be relative and the search would run in the
  // current folder.
  if (search.home.empty()) return {};
  return Discovery(search).Run();
}

}  // namespace vq
