#pragma once
// The installer's named looks. Screens merge one into a component with
// UIComponent::setStyles instead of setting text properties one by one; every
// entry then becomes an own value of that component, so the preset's face and
// sizes win over whatever the parent passes down. Each call builds a fresh
// collection that the caller may change.

#include "common/ui/StyleCollection.h"

namespace vld {

// Screen and section titles.
StyleCollection titleTextStyle();
// Row headings.
StyleCollection headingTextStyle();
StyleCollection largeHeadingTextStyle();
// Small text in list rows.
StyleCollection itemTextStyle();
// The default text of the whole main window.
StyleCollection bodyTextStyle();
// Underlined small text for buttons that act as links.
StyleCollection linkTextStyle();
// The green button of the main action.
StyleCollection primaryButtonStyle();
// The red button of an action that removes things; takes the theme's alert
// colour as it is when called.
StyleCollection dangerButtonStyle();

} // namespace vld
