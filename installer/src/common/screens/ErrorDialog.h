#pragma once
// The panel that tells the user something failed: a warning icon, the title,
// the error's messages, the full report in a collapsible area, where to get
// help, a link that shows or hides the report, a link that copies it to the
// clipboard and, for errors the user may dismiss, an "Ok" button that closes
// the panel. It centres itself in its parent (a full-window overlay).
//
// Main thread only.

#include "common/system/Error.h"
#include "common/ui/UIComponent.h"

namespace vld {

class ExpandContainer;
class Label;
class TextButton;

class ErrorDialog : public UIComponent {
public:
    // Copies what it shows from the error; with fatal set there is no "Ok".
    ErrorDialog(const Error& error, bool fatal);
    ~ErrorDialog() override;

    const ptr<Label>& getMessage() const { return message; }
    const ptr<ExpandContainer>& getDetails() const { return details; }
    const ptr<Label>& getDetailsLabel() const { return detailsLabel; }
    const ptr<TextButton>& getDetailsLink() const { return detailsLink; }
    const ptr<TextButton>& getCopyLink() const { return copyLink; }
    // Empty for a fatal error.
    const ptr<TextButton>& getOkButton() const { return okButton; }

private:
    ptr<Label> message;
    ptr<ExpandContainer> details;
    ptr<Label> detailsLabel;
    ptr<TextButton> detailsLink;
    ptr<TextButton> copyLink;
    ptr<TextButton> okButton;
};

} // namespace vld
