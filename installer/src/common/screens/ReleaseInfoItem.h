#pragma once
// The notes of one release in the update screen: the version as a heading,
// the release date, for a preview a warning with a link that starts an
// e-mail to support, and the notes line by line ("* " lines as bullets).
// The block of the chosen release is highlighted; the others are faint.
//
// Main thread only.

#include "common/engine/Release.h"
#include "common/ui/UIComponent.h"

#include <string>

namespace vld {

class Label;
class VListContainer;

// The release date, held as whole days since 1970-01-01, as "%Y-%m-%d";
// empty outside the years 1400 to 9999.
std::wstring formatReleaseDate(std::int32_t days);

class ReleaseInfoItem : public UIComponent {
public:
    ReleaseInfoItem();
    ~ReleaseInfoItem() override;

    void setRelease(const Release& value);
    void setHighlighted(bool value) { setProperty(highlighted, value); }
    bool isHighlighted() const { return highlighted; }

    // The mail link of the preview warning: to support, with the version and the system in the subject.
    std::wstring supportMailLink() const;

    const ptr<Label>& getHeading() const { return heading; }
    const ptr<Label>& getDate() const { return date; }
    const ptr<VListContainer>& getNotes() const { return notes; }

private:
    void onReleaseChanged();
    void onHighlightChanged();
    void onLinkClicked(Label& label, const std::wstring& tag);

    Release release;
    bool highlighted = false;
    ptr<Label> date;
    ptr<Label> heading;
    ptr<VListContainer> notes;
};

} // namespace vld
