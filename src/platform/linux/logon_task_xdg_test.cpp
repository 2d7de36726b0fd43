/*
 * Runs XdgAutostartTask against real files in a temporary folder: entries it creates itself are
 * read back as text and through Entry, and entries written by hand cover the forms it does not
 * produce. The programs are small script files that are never started; they only have to exist and
 * be executable. The PATH test changes the variable for the whole process and puts it back at its
 * end.
 */
#include "platform/linux/logon_task_xdg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "base/files.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

fs::path MakeProgram(const fs::path& file) {
  EXPECT_TRUE(WriteFileAtomically(file, "#!/bin/sh\n"));
  ::chmod(file.c_str(), 0755);
  return file;
}

TEST(XdgAutostartTask, CreateReplaceAndDelete) {
  testing::TempDir dir;
  XdgAutostartTask task(dir / "autostart", u"Vel Quist");
  EXPECT_FALSE(task.TaskExists());
  EXPECT_FALSE(task.Entry().present);
  EXPECT_FALSE(task.DeleteTask());

  // The space in the name makes the program survive only if the quoting in Exec is written and
  // read back correctly.
  const fs::path program = MakeProgram(dir / "vq velquist");
  ASSERT_TRUE(task.CreateTask({program, u"-autorun", u"Vel Quist Initlization"}));
  EXPECT_EQ(task.file(), dir / "autostart" / "Vel Quist.desktop");
  EXPECT_TRUE(task.TaskExists());
  const auto text = ReadFileBytes(task.file()).value();
  EXPECT_NE(text.find("Name=Vel Quist\n"), std::string::npos);
  EXPECT_NE(text.find("Comment=Vel Quist Initlization\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"" + program.string() + "\" \"-autorun\"\n"), std::string::npos);
  EXPECT_NE(text.find("TryExec=" + program.string() + "\n"), std::string::npos);
  EXPECT_NE(text.find(std::string(kOwnEntryLine) + "\n"), std::string::npos);
  const LogonTaskEntry entry = task.Entry();
  EXPECT_TRUE(entry.present);
  EXPECT_EQ(entry.program, program);
  EXPECT_FALSE(entry.programMissing);

  const fs::path other = MakeProgram(dir / "other");
  // Creating again under the same name replaces the entry, so the new program is the one read
  // back.
  ASSERT_TRUE(task.CreateTask({other, u"-autorun", u"Vel Quist Initlization"}));
  EXPECT_EQ(task.Entry().program, other);
  EXPECT_TRUE(task.DeleteTask());
  EXPECT_FALSE(task.TaskExists());
}

// The program left (a build tree deleted, the package removed): the entry is there but does not
// count, so that turning the start on makes it again.
TEST(XdgAutostartTask, AnEntryWhoseProgramIsGoneDoesNotCount) {
  testing::TempDir dir;
  XdgAutostartTask task(dir.path(), u"Vel Quist");
  // Nothing was made at this path; CreateTask writes the entry without checking the program.
  ASSERT_TRUE(task.CreateTask({dir / "gone" / "velquist", u"-autorun", u"Vel Quist Initlization"}));
  EXPECT_FALSE(task.TaskExists());
  const LogonTaskEntry entry = task.Entry();
  EXPECT_TRUE(entry.present);
  EXPECT_TRUE(entry.programMissing);
  EXPECT_EQ(entry.program, dir / "gone" / "velquist");
  // A bare name is looked for on PATH, as the session does.
  MakeProgram(dir / "bin" / "velquist");
  // Copied into a string, since the pointer from getenv may not outlive the setenv below.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  // Written by hand without quotes, so the program ends at the first space.
  ASSERT_TRUE(WriteFileAtomically(task.file(), "[Desktop Entry]\nType=Application\nExec=velquist -autorun\n"));
  EXPECT_TRUE(task.TaskExists());
  EXPECT_EQ(FindProgramOnPath("velquist"), dir / "bin" / "velquist");
  ::setenv("PATH", "relative:", 1);
  // The only folder left on PATH is a relative one, which the search passes over.
  EXPECT_FALSE(task.TaskExists());
  ::setenv("PATH", path.c_str(), 1);
}

TEST(XdgAutostartTask, DisabledEntryDoesNotCount) {
  testing::TempDir dir;
  XdgAutostartTask task(dir.path(), u"Vel Quist");
  // The program is an absolute path to the system's shell, so the Hidden line is what makes the
  // entry not count.
  ASSERT_TRUE(WriteFileAtomically(task.file(), "[Desktop Entry]\nExec=/bin/sh -autorun\nHidden=true\n"));
  EXPECT_FALSE(task.TaskExists());
  EXPECT_TRUE(task.Entry().disabled);
}

TEST(XdgAutostartTask, ExecLineQuotesWhatAShellWouldInterpret) {
  EXPECT_EQ(DesktopExecLine("/home/a b/velquist", "-autorun"), "\"/home/a b/velquist\" \"-autorun\"");
  // Quote, backquote, dollar and backslash are escaped inside the quotes, and the backslash
  // again for the desktop entry value; "%" is doubled.
  EXPECT_EQ(DesktopExecLine("/x/$(rm)`q`\"\\%", ""), "\"/x/\\\\$(rm)\\\\`q\\\\`\\\\\"\\\\\\\\%%\"");
}

}  // namespace
}  // namespace vq
