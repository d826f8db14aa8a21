#include "common/screens/FormatConfiguration.h"

#include "common/engine/FormatSetting.h"
#include "common/screens/FolderBrowseBox.h"
#include "common/system/FileOperations.h"
#include "common/system/TextHelpers.h"
#include "common/ui/EditBox.h"
#include "common/ui/Label.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"
#include "common/ui/ThemeColors.h"

#include <boost/filesystem/path.hpp>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// Agrees with the guard of the commands that install into the folder: what
// lands in it must lie below the top folders once "." elements are gone, and
// a ".." still left after normalising climbs above the root.
bool takesInstalls(const fs::path& folder)
{
    fs::path clean;
    for (const fs::path& element : folder.lexically_normal()) {
        if (element == "..")
            return false;
        if (element != "." && !element.empty())
            clean /= element;
    }
    return liesBelowTopFolders(clean / "plug-in");
}

} // namespace

FormatConfiguration::FormatConfiguration(FormatSetting& setting)
    : setting(setting)
    , checkBox(makePtr<TextButton>())
    , folderSection(makePtr<VListContainer>())
{
    checkBox->setHorizontalAlignment(Alignment::fill);
    checkBox->setText(setting.displayName);
    checkBox->setStyles(largeTextStyle());
    checkBox->setStyle<TextButton::IconScale>(1.25f);
    checkBox->setIconSize(Size { 50, -1 });
    checkBox->setIconOffset(Point { 0, 2 });
    checkBox->clicked.then(this, &FormatConfiguration::onCheckboxClicked);
    addChild(checkBox);

    folderSection->setMarginLeftRight(54, 0);
    folderSection->setSpacing(5);
    addChild(folderSection);

    if (setting.hasDefaultFolder) {
        const ptr<Label> location = folderSection->addChild(makePtr<Label>());
        location->setHorizontalAlignment(Alignment::fill);
        location->setWrapMode(WrapMode::wrap);
        // A folder name is shown as it is, brackets included.
        location->setMarkupEnabled(false);
        location->setText(setting.displayName + L" plugins are installed in " + setting.folder);
        location->setStyle<styles::TextColor>(themeColors().unimportantText);
    } else {
        const ptr<Label> help = folderSection->addChild(makePtr<Label>());
        help->setHorizontalAlignment(Alignment::fill);
        help->setWrapMode(WrapMode::wrap);
        help->setText(L"Choose an installation folder, and make sure your DAW scans the same folder for plugins:");

        folderBox = folderSection->addChild(makePtr<FolderBrowseBox>());
        folderBox->setHorizontalAlignment(Alignment::fill);
        folderBox->setPath(setting.folder);
        folderBox->getEditBox()->textChanged().then(this, &FormatConfiguration::onFolderTextChanged);

        errorLine = folderSection->addChild(makePtr<Label>());
        errorLine->setHorizontalAlignment(Alignment::fill);
        errorLine->setBackgroundColor(StyleLink<styles::AlertColor> {});
        errorLine->setPadding(2, 5, 2, 5);
        errorLine->setStyle<styles::TextColor>(0xFFFFFFFF);
        errorLine->setWrapMode(WrapMode::wrap);
        // An enabled format with a bad folder says so as soon as the screen opens.
        validate();
    }
    showCheckState();
}

FormatConfiguration::~FormatConfiguration() = default;

bool FormatConfiguration::validate()
{
    if (setting.hasDefaultFolder)
        return true;
    showError(L"");
    if (!setting.enabled)
        return true;

    const std::wstring& text = folderBox->getEditBox()->getText();
    if (text.empty()) {
        showError(L"Installation folder cannot be empty.");
        return false;
    }
    fs::path folder(text);
    if (!folder.is_absolute()) {
        showError(L"The installation folder cannot be a relative path.");
        return false;
    }
    // A folder picked on disk whose name is not UTF-8 reads with U+FFFD: the
    // configuration holds text, and that text names another folder.
    if (text.find(L'\uFFFD') != std::wstring::npos) {
        showError(L"The name of the installation folder is not valid text. Please choose another folder.");
        return false;
    }
    // The path is absolute already, so only its separators can change; the
    // box's text change stores the result untrimmed.
    folderBox->setPath(folder.make_preferred().wstring());

    const std::wstring trimmed = trim(folderBox->getEditBox()->getText());
    // Judged as the setting will hold it: blanks after a root, or ".." climbing
    // to it, must not let the root through.
    if (!takesInstalls(trimmed)) {
        showError(L"Cannot install into root folder.");
        return false;
    }
    setting.folder = trimmed;
    return true;
}

void FormatConfiguration::onCheckboxClicked()
{
    setting.enabled = !setting.enabled;
    showCheckState();
    onEnabledChanged.emit();
    onChanged.emit();
    if (setting.enabled && folderBox)
        folderBox->getEditBox()->focus();
}

void FormatConfiguration::onFolderTextChanged()
{
    showError(L"");
    setting.folder = folderBox->getEditBox()->getText();
    onChanged.emit();
}

void FormatConfiguration::showCheckState()
{
    checkBox->setIcon(setting.enabled ? L"icons/checkbox_checked.vec" : L"icons/checkbox_unchecked.vec");
    folderSection->setVisibility(setting.enabled ? Visibility::visible : Visibility::collapsed);
}

void FormatConfiguration::showError(const std::wstring& message)
{
    errorLine->setText(message);
    errorLine->setVisibility(message.empty() ? Visibility::collapsed : Visibility::visible);
}

} // namespace vld
