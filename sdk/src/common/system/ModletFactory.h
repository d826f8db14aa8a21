#pragma once
// The process-wide Modlet factory: made at service start-up, released at
// shut-down. It holds nothing yet; it exists so that its lifetime is fixed.

#include "common/system/Ptr.h"

#include <map>
#include <string>

namespace vld {

class ModletFactory : public SharedFromRaw {
public:
    std::map<std::wstring, std::wstring> entries;
    std::string tag;
};

// Any thread: the one instance, made on the first call.
ptr<ModletFactory> getModletFactory();
// Drops the held handle; the instance ends with its last holder.
void releaseModletFactory();

} // namespace vld
