/*
 * Keeps a program's log-on start as a desktop entry file and judges whether an existing entry
 * would still start something. CreateTask writes the file, with the program and its arguments
 * first quoted for Exec and then escaped as an entry value; Entry reads it back and undoes both
 * layers in the opposite order. TaskExists rests on Entry, which in turn asks ProgramRuns and
 * FindProgramOnPath about the program. The file is the only lasting state, so each query reads it
 * afresh and sees changes made by others.
 */
#include "platform/linux/logon_task_xdg.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "base/files.h"
#include "base/utf.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

// Inside a quoted Exec argument, these four characters need a backslash.
std::string QuoteExecArgument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Desktop entry string values escape the backslash once more; "%" introduces field codes.
std::string EscapeDesktopValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '%') out += "%%";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

// A desktop entry string value (TryExec): only the backslash and line breaks are escaped.
std::string EscapeStringValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

// Undoes EscapeDesktopValue in a single pass, so a character produced by one escape is never taken
// for the start of the next. An unknown escape gives the character itself, and a lone "%" or a
// backslash at the very end stays.
std::string UnescapeValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char c = value[++i];
      out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c);
    } else if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') {
      out.push_back(value[++i]);
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

// The program of an Exec value: its first argument, quoted or not.
std::string ExecProgram(const std::string& exec) {
  // The value's escapes go first and the quoting second: a quoted /x/\\$a in the file becomes
  // /x/\$a here, and the loop below then drops the remaining backslash to give /x/$a.
  const std::string line = UnescapeValue(exec);
  std::string program;
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      program.push_back(line[i]);
    }
  } else {
    while (i < line.size() && line[i] != ' ') program.push_back(line[i++]);
  }
  return program;
}

// A line break left in the text would end the entry's line and let the rest be read as a key of
// its own.
std::string OneLine(const Text& text) {
  std::string s = Utf16ToUtf8(text);
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

std::string DesktopExecLine(const fs::path& program, const std::string& arguments) {
  std::string line = QuoteExecArgument(program.string());
  // Arguments are split at white space and each word is quoted by itself, so one argument cannot
  // contain a space, and an empty text adds nothing.
  std::istringstream words(arguments);
  for (std::string word; words >> word;) line += " " + QuoteExecArgument(word);
  // Escaping must follow quoting, because the backslashes that quoting added need doubling too:
  // "$" becomes \$ and then \\$.
  return EscapeDesktopValue(line);
}

XdgAutostartTask::XdgAutostartTask(fs::path folder, Text name)
    : file_(folder.empty() ? fs::path() : folder / (Utf16ToUtf8(name) + ".desktop")), name_(std::move(name)) {}

fs::path XdgAutostartTask::DefaultFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The XDG base directory rules call for an absolute path here, so a relative value is ignored
  // and HOME is used.
  if (config && *config == '/') return fs::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".config" / "autostart";
  return {};
}

// An absolute path is checked where it is, a bare name on PATH. A relative path with a slash in it
// never counts, since FindProgramOnPath refuses it.
static bool ProgramRuns(const fs::path& program) {
  if (program.empty()) return false;
  if (program.is_absolute()) {
    std::error_code ec;
    return fs::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0;
  }
  return !FindProgramOnPath(program.string()).empty();
}

fs::path FindProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find('/') != std::string::npos) return {};
  std::istringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty() || folder[0] != '/') continue;  // "" and relative folders depend on where one stands
    const fs::path candidate = fs::path(folder) / name;
    std::error_code ec;
    // A folder can carry the execute permission as well, so access alone would not be enough.
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

LogonTaskEntry XdgAutostartTask::Entry() {
  LogonTaskEntry entry;
  entry.file = file_;
  if (file_.empty()) return entry;
  const auto bytes = ReadFileBytes(file_, 1u << 20);
  if (!bytes) return entry;
  entry.present = true;
  std::istringstream lines(*bytes);
  bool inMain = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Keys count only inside the main group; an Exec line of another group, such as a desktop
      // action, must not be taken for the program.
      inMain = line == "[Desktop Entry]";
      continue;
    }
    if (!inMain) continue;
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") entry.disabled = true;
    // The first Exec line that names a program wins.
    if (line.rfind("Exec=", 0) == 0 && entry.program.empty()) entry.program = ExecProgram(line.substr(5));
  }
  // An entry without a usable Exec line has an empty program and so counts as missing too.
  entry.programMissing = !ProgramRuns(entry.program);
  return entry;
}

// A disabled entry, or one whose program is gone, does not count, so that it is made again.
bool XdgAutostartTask::TaskExists() {
  const LogonTaskEntry entry = Entry();
  return entry.present && !entry.disabled && !entry.programMissing;
}

bool XdgAutostartTask::DeleteTask() {
  if (file_.empty()) return false;
  std::error_code ec;
  // False covers both a file that was not there and one that could not be removed.
  return fs::remove(file_, ec);
}

bool XdgAutostartTask::CreateTask(const LogonTaskSpec& recipe) {
  if (file_.empty()) return false;
  std::string entry = "[Desktop Entry]\nType=Application\n";
  entry += "Name=" + EscapeDesktopValue(OneLine(name_)) + "\n";
  entry += "Comment=" + EscapeDesktopValue(OneLine(recipe.description)) + "\n";
  entry += "Exec=" + DesktopExecLine(recipe.program, OneLine(recipe.arguments)) + "\n";
  // Without its program (the package removed) the session passes the entry over.
  entry += "TryExec=" + EscapeStringValue(recipe.program.string()) + "\n";
  entry += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  entry += std::string(kOwnEntryLine) + "\n";
  return WriteFileAtomically(file_, entry);
}

}  // namespace vq
