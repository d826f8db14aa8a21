#pragma once
// The process entry: one executable, three roles. "--commandClient" makes the
// process the elevated command client; otherwise it is a normal run (the
// window program, a later instance handing over, or the quiet run), which
// gets the words of the executable's file name appended to its arguments.

#include "common/app/RunApplication.h"

#include <atomic>
#include <string>
#include <vector>

namespace vld {

// Set once a full uninstall has finished; read at exit.
extern std::atomic<bool> selfRemovalRequested;

// The arguments without the program's own name; the result is the exit code.
int runProcessEntry(std::vector<std::wstring> arguments, const ApplicationHost& host);

// The main thread's loop, until quitApplication.
void processMessages();
// Logs "Shutting down" and ends the message loop.
void quitApplication();

// After a full uninstall: deletes the installed executable and the log, and
// removes the data folder when nothing else is left in it.
void scheduleSelfRemoval();

} // namespace vld
