// crash_probe FOLDER: installs the crash reporter into FOLDER and crashes, for the reporter's test.
#include <cstdio>

#include "platform/crash_reporter.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  vq::InstallCrashReporter(std::filesystem::path(argv[1]));
  std::fflush(nullptr);
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}
