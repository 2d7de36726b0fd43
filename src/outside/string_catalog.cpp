/*
 * Parses language files into an in-memory table and answers text lookups from it. Load passes each
 * file's bytes through ParseLanguageFile, adds an index by id, sorts the languages and picks the
 * current one from the setting store. One process-wide catalog holds this state; it does no
 * locking itself, so the functions that use it take g_mutex first. Lookups and queries load the
 * resource folder on demand, and the text found then has its insertions placed by
 * ExpandInsertions.
 */
#include "outside/string_catalog.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

#include "base/files.h"
#include "base/utf.h"
#include "outside/setting_store.h"
#include "platform/platform.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Works in one pass and skips both characters of a recognised escape, so an escaped backslash
// followed by "n" gives a backslash and the letter, not a line break. An unknown escape such as
// "\x" keeps its backslash.
Text Unescape(TextView text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int next = CharAt(text, i + 1);
    if (text[i] == u'\\' && (next == u'n' || next == u't' || next == u'\\')) {
      out += next == u'n' ? u'\n' : next == u't' ? u'\t' : u'\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The empty key needs its own test, since all_of is true for an empty range.
bool IsIdText(TextView key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char16_t c) { return IsDigit(c); });
}

// The parsed file keeps the texts in file order for CatalogLanguages; the map serves the lookups
// by id.
struct Language {
  CatalogLanguage file;
  std::map<Text, Text> byId;
};

class Catalog {
 public:
  // Called with the mutex held.
  void EnsureLoaded() {
    if (loaded_) return;
    AppPaths* paths = CurrentPlatform().paths;
    // loaded_ stays false here, so a later call tries again once the platform has paths.
    if (!paths) return;
    Load(paths->ResourceFolder() / "lang");
  }

  bool Load(const fs::path& folder) {
    languages_.clear();
    // Both pointers refer to elements of languages_, so they must be dropped whenever the vector
    // is cleared.
    current_ = nullptr;
    english_ = nullptr;
    // Set before the folder is read: a missing or empty folder also counts as loaded and is not
    // searched again at each lookup.
    loaded_ = true;
    std::error_code ec;
    // With the error code, a missing folder or a failed step ends the loop instead of throwing;
    // languages read so far are kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".lang") continue;
      const auto bytes = ReadFileBytes(it->path());
      if (!bytes) continue;
      auto file = ParseLanguageFile(*bytes, it->path().stem().u16string());
      if (!file) continue;
      Language language{std::move(*file), {}};
      for (const auto& [id, text] : language.file.texts) language.byId.emplace(id, text);
      languages_.push_back(std::move(language));
    }
    // English first, as the default; the others by their file names.
    std::sort(languages_.begin(), languages_.end(), [](const Language& a, const Language& b) {
      const bool aEnglish = a.file.code == catalog::kDefaultLanguageCode;
      const bool bEnglish = b.file.code == catalog::kDefaultLanguageCode;
      // Codes "zh-CN", "en" and "de" end up as "en", "de", "zh-CN".
      return aEnglish != bEnglish ? aEnglish : a.file.code < b.file.code;
    });
    // Pointers may be taken only now, because push_back and the sort both move the elements.
    english_ = FindByCode(catalog::kDefaultLanguageCode);
    StoreKeyUse top(u"\\");
    const auto stored = QueryText(top.get(), catalog::kLanguageValue);
    current_ = stored ? FindByName(*stored) : nullptr;
    // The order of choice is the stored language, English, the first one listed, and null when
    // there is none.
    if (!current_) current_ = english_ ? english_ : languages_.empty() ? nullptr : &languages_.front();
    return !languages_.empty();
  }

  void Unload() {
    languages_.clear();
    current_ = english_ = nullptr;
    loaded_ = false;
  }

  Language* FindByName(TextView name) {
    for (auto& language : languages_)
      if (EqualsNoCase(language.file.name, name)) return &language;
    return nullptr;
  }

  Language* FindByCode(TextView code) {
    for (auto& language : languages_)
      if (language.file.code == code) return &language;
    return nullptr;
  }

  // A text that is present but empty counts as found and does not fall back to English. The result
  // points into the catalog, so the caller must hold the mutex until it has copied the text.
  const Text* Lookup(const Text& id) const {
    for (const Language* language : {current_, english_}) {
      if (!language) continue;
      if (auto it = language->byId.find(id); it != language->byId.end()) return &it->second;
    }
    return nullptr;
  }

  // The pointer must come from a Find call made since the last Load, as loading replaces the
  // elements.
  void Choose(Language* language) { current_ = language; }
  const Language* current() const { return current_; }
  const std::vector<Language>& languages() const { return languages_; }

 private:
  bool loaded_ = false;
  std::vector<Language> languages_;
  Language* current_ = nullptr;
  Language* english_ = nullptr;
};

std::mutex g_mutex;
Catalog g_catalog;

}  // namespace

// Only the first "=" splits a line, and only the key is trimmed: " 100 = a=b" gives the id "100"
// and the text " a=b" with its leading space.
std::optional<CatalogLanguage> ParseLanguageFile(std::string_view bytes, Text code) {
  // Left in place, the byte order mark would become part of the first line's key or hide a comment
  // sign.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const Text text = Utf8ToUtf16(bytes);
  CatalogLanguage language{std::move(code), {}, {}};
  std::map<Text, bool> seen;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == Text::npos) end = text.size();
    TextView line = TextView(text).substr(start, end - start);
    start = end + 1;
    // Values are not trimmed, so the carriage return of a Windows line end would otherwise stay in
    // the text.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    const Text trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == u'#' || trimmed.front() == u';') continue;
    const std::size_t equals = line.find(u'=');
    if (equals == TextView::npos) continue;
    const Text key = Trim(line.substr(0, equals));
    const TextView value = line.substr(equals + 1);
    if (key == u"language") {
      if (language.name.empty()) language.name = Trim(value);
    } else if (IsIdText(key) && !seen[key]) {
      seen[key] = true;
      language.texts.emplace_back(key, Unescape(value));
    }
  }
  // Languages are listed, chosen and stored by name, so a file without one could not be selected.
  if (language.name.empty()) return std::nullopt;
  return language;
}

// Once one insertion is given, the placeholder of an empty one is removed: "only %2" with just the
// first insertion set becomes "only ". Other signs such as "%4" or "%d" stay as they are.
Text ExpandInsertions(TextView text, TextView insertion1, TextView insertion2, TextView insertion3) {
  if (insertion1.empty() && insertion2.empty() && insertion3.empty()) return Text(text);
  const TextView insertions[] = {insertion1, insertion2, insertion3};
  Text out;
  out.reserve(text.size() + insertion1.size() + insertion2.size() + insertion3.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int next = CharAt(text, i + 1);
    if (text[i] == u'%' && next >= u'1' && next <= u'3') {
      out += insertions[next - u'1'];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

const char16_t* GetText(TextView id, TextView insertion1, TextView insertion2, TextView insertion3) {
  // One buffer per thread keeps the returned pointer valid after the lock is released, whatever
  // other threads ask for.
  thread_local Text result;
  std::lock_guard lock(g_mutex);
  g_catalog.EnsureLoaded();
  const Text* text = g_catalog.Lookup(Text(id));
  // The new text is built completely before it is assigned, so an insertion may point into this
  // thread's previous result.
  result = text ? ExpandInsertions(*text, insertion1, insertion2, insertion3) : Text(id);
  return result.c_str();
}

const char16_t* GetLanguageList(TextView separator) {
  thread_local Text result;
  std::lock_guard lock(g_mutex);
  g_catalog.EnsureLoaded();
  result.clear();
  for (const auto& language : g_catalog.languages()) {
    if (&language != &g_catalog.languages().front()) result += separator;
    result += language.file.name;
  }
  return result.c_str();
}

int GetLanguageCount() {
  std::lock_guard lock(g_mutex);
  g_catalog.EnsureLoaded();
  return static_cast<int>(g_catalog.languages().size()) + 1;
}

std::int32_t SetLanguage(TextView name, std::uint32_t root, TextView subkey) {
  if (root != store::kCurrentUser || name.size() > 255) return store::kInvalidParameter;
  std::lock_guard lock(g_mutex);
  g_catalog.EnsureLoaded();
  auto* language = g_catalog.FindByName(name);
  if (!language) return store::kNotFound;
  g_catalog.Choose(language);
  StoreKeyUse key(subkey);
  // The name is stored as listed, so "deutsch" is saved as "Deutsch". Load reads the choice back
  // from the key "\\", so a subkey naming another place is not consulted there.
  return SetText(key.get(), catalog::kLanguageValue, language->file.name);
}

Text CurrentLanguage() {
  std::lock_guard lock(g_mutex);
  g_catalog.EnsureLoaded();
  return g_catalog.current() ? g_catalog.current()->file.name : Text();
}

// Returns copies, which stay usable after the lock is released and the catalog is reloaded.
std::vector<CatalogLanguage> CatalogLanguages() {
  std::lock_guard lock(g_mutex);
  g_catalog.EnsureLoaded();
  std::vector<CatalogLanguage> out;
  for (const auto& language : g_catalog.languages()) out.push_back(language.file);
  return out;
}

bool LoadCatalog(const fs::path& folder) {
  std::lock_guard lock(g_mutex);
  return g_catalog.Load(folder);
}

void UnloadCatalog() {
  std::lock_guard lock(g_mutex);
  g_catalog.Unload();
}

}  // namespace vq
