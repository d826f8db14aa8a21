#pragma once
// Compares a rendering with its reference PNG under tests/.../golden, within a
// small per-channel tolerance. VLD_UPDATE_GOLDEN=1 writes the reference
// instead; a differing rendering is kept in the build tree for inspection.

#include "common/ui/graphics/Image.h"

namespace vld::test {

void expectMatchesReference(const Image& rendered, const char* name);

} // namespace vld::test
