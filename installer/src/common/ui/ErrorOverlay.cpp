/*
 * Lays a half-transparent black veil that takes hits over its parent. A dark box, centred and at
 * most 800 wide, holds the error report's message as wrapped plain text. Only for a non-fatal
 * severity does it add an "Ok" button, which removes the overlay from its parent.
 */
#include "common/ui/ErrorOverlay.h"

#include "common/system/ErrorReport.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/TextButton.h"

namespace vld {

ErrorOverlay::ErrorOverlay(const Error& error, Severity severity)
    : message(makePtr<Label>())
{
    setMargin(0);
    setBackgroundColor(0x80000000);
    setHitTestable(true);
    const ptr<VListContainer> box = addChild(makePtr<VListContainer>());
    box->setHorizontalAlignment(Alignment::center);
    box->setVerticalAlignment(Alignment::center);
    box->setBackgroundColor(0xff222222);
    box->setPadding(24);
    box->setSpacing(16);
    box->setMaxSize(Size { 800, -1 });
    message->setMarkupEnabled(false);
    message->setWrapMode(WrapMode::wrap);
    message->setText(buildErrorReport(error).message);
    box->addChild(message);
    // A fatal error returns here, so okButton stays empty and nothing can close the overlay.
    if (severity == Severity::Fatal)
        return;
    okButton = box->addChild(makePtr<TextButton>());
    okButton->setText(L"Ok");
    okButton->setHorizontalAlignment(Alignment::end);
    // The overlay closes by removing itself from its parent.
    okButton->clicked.then(this, &ErrorOverlay::removeFromParent);
}

} // namespace vld
