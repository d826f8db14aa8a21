#pragma once
// An error shown over the whole main window: half-transparent black that
// takes the mouse, with the error's message in the middle and, unless the
// error is fatal to the program's work, an "Ok" button that closes it.
// Stands in for the error dialog of the main screens until it exists.

#include "common/system/ErrorHandler.h"
#include "common/system/Ptr.h"
#include "common/ui/UIComponent.h"

namespace vld {

class Label;
class TextButton;

class ErrorOverlay : public UIComponent {
public:
    ErrorOverlay(const Error& error, Severity severity);

    const ptr<Label>& getMessage() const { return message; }
    // Empty for a fatal error: such an overlay stays.
    const ptr<TextButton>& getOkButton() const { return okButton; }

private:
    ptr<Label> message;
    ptr<TextButton> okButton;
};

} // namespace vld
