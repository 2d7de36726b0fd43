/*
 * Exercises the autostart entry in temporary folders, so the real desktop settings stay untouched.
 * The entry is checked both through the task's own methods and as text in the file.
 */
#include "platform/linux/logon_task_xdg.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

TEST(XdgAutostartTask, CreateReplaceAndDelete) {
  testing::TempDir dir;
  XdgAutostartTask task(dir / "autostart", u"Vel Quist");
  EXPECT_FALSE(task.TaskExists());
  // Deleting a task that was never made reports false.
  EXPECT_FALSE(task.DeleteTask());

  ASSERT_TRUE(task.CreateTask({"/opt/vq/velquist", u"-autorun", u"Vel Quist Initlization"}));
  EXPECT_EQ(task.file(), dir / "autostart" / "Vel Quist.desktop");
  EXPECT_TRUE(task.TaskExists());
  const auto text = ReadFileBytes(task.file()).value();
  EXPECT_NE(text.find("Name=Vel Quist\n"), std::string::npos);
  EXPECT_NE(text.find("Comment=Vel Quist Initlization\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"/opt/vq/velquist\" \"-autorun\"\n"), std::string::npos);

  // Creating again replaces the entry without deleting it first.
  ASSERT_TRUE(task.CreateTask({"/other/velquist", u"-autorun", u"Vel Quist Initlization"}));
  EXPECT_NE(ReadFileBytes(task.file())->find("/other/velquist"), std::string::npos);
  EXPECT_TRUE(task.DeleteTask());
  EXPECT_FALSE(task.TaskExists());
}

TEST(XdgAutostartTask, DisabledEntryDoesNotCount) {
  testing::TempDir dir;
  XdgAutostartTask task(dir.path(), u"Vel Quist");
  // The Exec line is valid here, so only Hidden=true can make the task count as absent.
  ASSERT_TRUE(WriteFileAtomically(task.file(), "[Desktop Entry]\nExec=velquist -autorun\nHidden=true\n"));
  EXPECT_FALSE(task.TaskExists());
}

// A single backslash in the path ends up as four: quoting makes two of it, and value escaping
// doubles each. An empty argument string adds nothing after the program.
TEST(XdgAutostartTask, ExecLineQuotesWhatAShellWouldInterpret) {
  EXPECT_EQ(DesktopExecLine("/home/a b/velquist", "-autorun"), "\"/home/a b/velquist\" \"-autorun\"");
  // Quote, backquote, dollar and backslash are escaped inside the quotes, and the backslash
  // again for the desktop entry value; "%" is doubled.
  EXPECT_EQ(DesktopExecLine("/x/$(rm)`q`\"\\%", ""), "\"/x/\\\\$(rm)\\\\`q\\\\`\\\\\"\\\\\\\\%%\"");
}

}  // namespace
}  // namespace vq
