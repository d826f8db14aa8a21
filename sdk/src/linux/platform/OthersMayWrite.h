#pragma once
// Whether an account other than root may write in a folder: whoever may add
// or rename an entry there decides what a walk through it finds.

#include <sys/stat.h>

namespace vld {

// For the folder held by the descriptor (O_PATH will do), looked at as
// status: any group or other write bit, whatever the group, root's included
// (its members need not be root), or an access list entry that grants write
// to a user or group other than root. An access list that cannot be read
// counts as one that grants it.
bool othersMayWrite(int descriptor, const struct stat& status);

} // namespace vld
