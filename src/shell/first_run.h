// What the first check of an installation sets up, and whether the program starts at log-on.
#pragma once

#include "shell/task_holder.h"

namespace vq {

class Registry;

// Makes the log-on task when it does not exist. Always true; the outcome is not reported.
bool EnsureTask(TaskHolder& holder);
// Every check: the first one stores "FirstRun", replaces any task by a fresh one and stores the
// close action "minimize" when none is stored.
void FirstRunSetup(TaskHolder& holder);
// The task exists or the old Run entry is present.
bool IsAutostartOn(TaskHolder& holder);
// The settings dialog's switch: on makes the task; off deletes it, and the old Run entry when
// no task could be deleted.
void SetAutostart(TaskHolder& holder, bool on);

// The old machine-wide Run entry "Vel Quist", looked for in the 64-bit view on 64-bit
// machines. A null registry or a key that cannot be opened counts as no entry.
bool IsRunEntryPresent(Registry* registry, bool native64);
void DeleteRunEntry(Registry* registry, bool native64);

}  // namespace vq
