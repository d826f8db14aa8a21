/*
 * Defines the named property keys, each compared by address only.
 */
#include "common/ui/PropertyKey.h"

namespace vld::propertyKeys {

const char layout[] = "layout";
const char bounds[] = "bounds";
const char size[] = "size";

} // namespace vld::propertyKeys
