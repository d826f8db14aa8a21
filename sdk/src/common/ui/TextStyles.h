#pragma once
// The program-wide text-style presets. Each sets the font size with its own
// line height, base line and cap line; screens copy one and change a few keys.
// Built on first use and never changed afterwards.

#include "common/ui/StyleCollection.h"

namespace vld {

const StyleCollection& standardTextStyle();
const StyleCollection& tinyTextStyle();
const StyleCollection& smallTextStyle();
const StyleCollection& compactTextStyle();
const StyleCollection& mediumTextStyle();
const StyleCollection& largeTextStyle();
const StyleCollection& hugeTextStyle();
// Carries no weight, so it keeps the weight it inherits.
const StyleCollection& monospaceTextStyle();

} // namespace vld
