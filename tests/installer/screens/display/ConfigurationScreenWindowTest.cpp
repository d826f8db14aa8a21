// The settings screen in a window on a private X server: a folder typed and
// applied with the keyboard and the pointer gets the message a user would see.

#include "common/screens/ConfigurationScreen.h"
#include "common/screens/FolderBrowseBox.h"
#include "common/screens/FormatConfiguration.h"
#include "common/ui/EditBox.h"
#include "common/ui/Label.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "linux/ui/UIWindowGtk.h"
#include "sdk/linux/ui/XTestInput.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

using namespace vld;
using namespace vld::test;

namespace {

// An X key symbol rather than a character; each tap erases one character before the caret in the
// focused box.
constexpr unsigned long backSpaceKey = 0xff08;

// Builds a UI whose root holds the configuration screen, shows it in a GTK window and drives it
// with synthetic X input; done records what the screen emits when applied.
class ConfigurationScreenWindowTest : public testing::Test {
protected:
    ConfigurationScreenWindowTest()
    {
        // show() waits for the GDK window to reach this height of 800, so the two numbers must
        // change together.
        ui->getRoot()->setFixedSize(1100, 800);
        screen->setMargin(0);
        ui->getRoot()->addChild(screen);
        // done stays empty until the screen emits done(); the tests read it to prove that a
        // refused apply emitted nothing and to check the applied folder.
        screen->done().connect(screen, [this](Configuration applied) { done = applied; });
    }

    ~ConfigurationScreenWindowTest() override
    {
        window->destroy();
        // Pending events left by the destruction run here, while ui and screen still exist, since
        // members are destroyed only after this body.
        pumpPending();
    }

    bool show()
    {
        window->create(UIWindow::WindowType::normal, 0, nullptr, ui);
        GtkWidget* native = static_cast<GtkWidget*>(window->getNativeHandle());
        return pumpUntil([native] {
            GdkWindow* gdk = gtk_widget_get_window(native);
            // Being viewable is not enough: the height check waits until the window has its full
            // size, so that component rectangles match what is on screen.
            return gdk && gdk_window_is_viewable(gdk) && gdk_window_get_height(gdk) == 800;
        });
    }

    void clickOn(const UIComponent& component)
    {
        const Rect rect = component.getWindowRect();
        // Aims at the component's centre: a rect from (100,40) to (300,80) gives (200,60) in
        // client coordinates, which are then turned into screen coordinates for the pointer.
        const Point point = window->clientToScreen({ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
        input.moveTo(static_cast<int>(point.x), static_cast<int>(point.y));
        // The button must see the pointer arrive before it is pressed.
        pumpUntil(
            [&] { return ui->getHovered() != nullptr && ui->getHovered()->isDescendantOf(&component, true); }, 2000);
        input.click(1);
    }

    void type(const std::string& text)
    {
        // The cast keeps bytes above 127 from turning negative when widened; a printable ASCII
        // character is its own X key symbol.
        for (const char character : text)
            input.tap(static_cast<unsigned char>(character));
    }

    // The first row is taken as VST2, which the test checks through the check box label before
    // relying on it.
    const ptr<FormatConfiguration>& vst2() const { return screen->getRows().front(); }

    std::wstring message() const
    {
        const ptr<Label>& line = vst2()->getErrorLine();
        // A hidden error line counts as no message, so an empty result means nothing is shown.
        return line->isVisible() ? line->getText() : L"";
    }

    // Applies with the pointer and waits until the row shows this message (none: the screen applied).
    bool applyShows(const std::wstring& expected)
    {
        clickOn(*screen->getApplyButton());
        // With a message expected, the wait ends when it appears; with none, done must also be
        // set, so the empty line seen before the click is handled cannot end the wait.
        return pumpUntil([&] { return message() == expected && (!expected.empty() || done); });
    }

    StaticWindowScope staticWindow;
    ptr<UI> ui = makePtr<UI>();
    ptr<UIWindowGtk> window = makePtr<UIWindowGtk>();
    ptr<ConfigurationScreen> screen = makePtr<ConfigurationScreen>(nullptr, Configuration(), false);
    XTestInput input;
    std::optional<Configuration> done;
};

TEST_F(ConfigurationScreenWindowTest, ATypedFolderIsCheckedWhenApplied)
{
    ASSERT_TRUE(input.isOpen());
    ASSERT_TRUE(show());
    ASSERT_EQ(vst2()->getCheckBox()->getText(), L"VST2");

    clickOn(*vst2()->getCheckBox());
    // Ticking the format puts the keyboard into its folder box.
    ASSERT_TRUE(pumpUntil([&] { return ui->getFocus() == vst2()->getFolderBox()->getEditBox(); }));
    type("vst");
    // Waiting on the edited configuration confirms that the keystrokes reached it before Apply is
    // pressed.
    ASSERT_TRUE(pumpUntil([&] { return screen->getEditedConfiguration().formatSettings[0].folder == L"vst"; }));
    EXPECT_TRUE(applyShows(L"The installation folder cannot be a relative path."));
    EXPECT_FALSE(done);

    // Puts the keyboard back into the folder box; the three backspaces then erase "vst".
    clickOn(*vst2()->getFolderBox());
    for (int i = 0; i < 3; ++i)
        input.tap(backSpaceKey);
    type("/");
    ASSERT_TRUE(pumpUntil([&] { return screen->getEditedConfiguration().formatSettings[0].folder == L"/"; }));
    EXPECT_TRUE(applyShows(L"Cannot install into root folder."));
    EXPECT_FALSE(done);

    clickOn(*vst2()->getFolderBox());
    // Typed after "/", this gives "/opt/vst " with a trailing space, which the edited folder keeps
    // and the applied configuration drops.
    type("opt/vst ");
    ASSERT_TRUE(pumpUntil([&] { return screen->getEditedConfiguration().formatSettings[0].folder == L"/opt/vst "; }));
    ASSERT_TRUE(applyShows(L""));
    EXPECT_EQ(done->formatSettings[0].folder, L"/opt/vst");
    EXPECT_TRUE(done->formatSettings[0].enabled);
}

} // namespace
