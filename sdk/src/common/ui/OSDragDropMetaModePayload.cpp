/*
 * Implements the payload's style filter and the UI entry point that starts a drag from outside the
 * window as a meta mode.
 */
#include "common/ui/OSDragDropMetaModePayload.h"

#include "common/ui/MetaModeFilter.h"
#include "common/ui/UI.h"

namespace vld {

bool OSDragDropMetaModePayload::accepts(const StyleCollection& styles) const
{
    return acceptsMetaModePayload<OSDragDropMetaModePayload>(styles);
}

void UI::beginOSDragDrop(const ptr<OSDragDropMetaModePayload>& payload)
{
    beginMetaMode(payload);
}

} // namespace vld
