#include "common/ui/Resource.h"

namespace vld {

// Nothing is cached yet.
void Resource::clearCache() { }

} // namespace vld
