// The log-on start of Linux desktops: "<name>.desktop" in $XDG_CONFIG_HOME/autostart.
#pragma once

#include <filesystem>
#include <string>

#include "platform/logon_task.h"

namespace vq {

class XdgAutostartTask final : public LogonTask {
 public:
  // `folder` is the autostart folder; `name` the task name ("Vel Quist").
  XdgAutostartTask(std::filesystem::path folder, Text name);

  bool TaskExists() override;
  bool DeleteTask() override;
  bool CreateTask(const LogonTaskSpec& recipe) override;
  // The entry's Exec program; `programMissing` when it is not an executable file (a bare
  // name: none of that name on PATH).
  LogonTaskEntry Entry() override;

  std::filesystem::path file() const { return file_; }

  // $XDG_CONFIG_HOME/autostart, default ~/.config/autostart; empty when neither is known.
  static std::filesystem::path DefaultFolder();

 private:
  std::filesystem::path file_;
  Text name_;
};

// The line that marks an entry as the program's own (made by CreateTask), so that what removes
// the program's files can tell it from a file a person wrote.
inline constexpr char kOwnEntryLine[] = "X-Velquist-Autostart=true";

// The first executable file `name` on PATH's absolute folders; empty when there is none.
std::filesystem::path FindProgramOnPath(const std::string& name);

// The Exec value of a desktop entry for one program and its arguments (quoted and escaped as
// the desktop entry format asks, so no path can smuggle in another command).
std::string DesktopExecLine(const std::filesystem::path& program, const std::string& arguments);

}  // namespace vq
