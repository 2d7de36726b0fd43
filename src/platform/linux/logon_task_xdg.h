// The log-on start of Linux desktops: "<name>.desktop" in $XDG_CONFIG_HOME/autostart.
#pragma once

#include <filesystem>

#include "platform/logon_task.h"

namespace vq {

class XdgAutostartTask final : public LogonTask {
 public:
  // `folder` is the autostart folder; `name` the task name ("Vel Quist").
  XdgAutostartTask(std::filesystem::path folder, Text name);

  bool TaskExists() override;
  bool DeleteTask() override;
  bool CreateTask(const LogonTaskSpec& recipe) override;

  std::filesystem::path file() const { return file_; }

  // $XDG_CONFIG_HOME/autostart, default ~/.config/autostart; empty when neither is known.
  static std::filesystem::path DefaultFolder();

 private:
  std::filesystem::path file_;
  Text name_;
};

// The Exec value of a desktop entry for one program and its arguments (quoted and escaped as
// the desktop entry format asks, so no path can smuggle in another command).
std::string DesktopExecLine(const std::filesystem::path& program, const std::string& arguments);

}  // namespace vq
