#pragma once
// Questions about this process and the system it runs on.

#include "common/system/OperatingSystemVersion.h"

#include <string>

namespace vld {

// Running as root (effective user id 0).
bool isProcessElevated();
// The process exists, also when it belongs to another user.
bool isProcessRunning(int processId);

// From /etc/os-release and the kernel release; see OperatingSystemVersion.h.
std::wstring windowsProductName();
WindowsVersion windowsVersion();

} // namespace vld
