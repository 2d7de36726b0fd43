/*
 * Starts the program at log-on by keeping one desktop entry file in the autostart folder.
 * CreateTask writes the whole entry, TaskExists reads it back and judges it by its lines, and
 * DeleteTask removes it; nothing is cached, so edits by the user or the desktop count at once.
 * Without a folder the path stays empty and all three return false.
 */
#include "platform/linux/logon_task_xdg.h"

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

// Line breaks become spaces, so a description cannot add a line of its own, such as a second Exec,
// to the entry.
std::string OneLine(const Text& text) {
  std::string s = Utf16ToUtf8(text);
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

std::string DesktopExecLine(const fs::path& program, const std::string& arguments) {
  std::string line = QuoteExecArgument(program.string());
  std::istringstream words(arguments);
  // Arguments are split at white space and quotes in them do not group words: -a "b c" gives three
  // arguments.
  for (std::string word; words >> word;) line += " " + QuoteExecArgument(word);
  // Escaping must follow quoting: a dollar sign first becomes \$ and then \\$, which the desktop
  // undoes in reverse order.
  return EscapeDesktopValue(line);
}

// Members are initialized in the order the class declares them, so file_ has used name before it
// is moved into name_.
XdgAutostartTask::XdgAutostartTask(fs::path folder, Text name)
    : file_(folder.empty() ? fs::path() : folder / (Utf16ToUtf8(name) + ".desktop")), name_(std::move(name)) {}

fs::path XdgAutostartTask::DefaultFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return fs::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".config" / "autostart";
  return {};
}

bool XdgAutostartTask::TaskExists() {
  if (file_.empty()) return false;
  const auto bytes = ReadFileBytes(file_);
  if (!bytes) return false;
  // A disabled entry does not count, so that it is made again.
  std::istringstream lines(*bytes);
  bool hasExec = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    // "Exec=" is five characters long, so an entry with no command after it does not count.
    if (line.rfind("Exec=", 0) == 0 && line.size() > 5) hasExec = true;
  }
  return hasExec;
}

bool XdgAutostartTask::DeleteTask() {
  if (file_.empty()) return false;
  std::error_code ec;
  // Also false when there was no file to remove.
  return fs::remove(file_, ec);
}

bool XdgAutostartTask::CreateTask(const LogonTaskSpec& recipe) {
  if (file_.empty()) return false;
  std::string entry = "[Desktop Entry]\nType=Application\n";
  entry += "Name=" + EscapeDesktopValue(OneLine(name_)) + "\n";
  entry += "Comment=" + EscapeDesktopValue(OneLine(recipe.description)) + "\n";
  entry += "Exec=" + DesktopExecLine(recipe.program, OneLine(recipe.arguments)) + "\n";
  entry += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return WriteFileAtomically(file_, entry);
}

}  // namespace vq
