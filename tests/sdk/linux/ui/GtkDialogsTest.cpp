#include "WindowTestTree.h"
#include "XTestInput.h"

#include "common/platform/Shell.h"
#include "linux/ui/GtkSession.h"
#include "linux/ui/UIWindowGtk.h"
#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <functional>
#include <string>

namespace vld {
namespace {

// Answers the first dialog of the given type that appears, from inside its
// modal loop; the answer returns false while the dialog is not ready for it.
class DialogAnswerer {
public:
    DialogAnswerer(GType type, std::function<bool(GtkWidget*)> answer)
        : type(type)
        , answer(std::move(answer))
    {
        source = g_timeout_add(20, &DialogAnswerer::poll, this);
    }
    ~DialogAnswerer()
    {
        if (source)
            g_source_remove(source);
    }
    bool answered() const { return source == 0; }

private:
    static gboolean poll(gpointer self)
    {
        auto* answerer = static_cast<DialogAnswerer*>(self);
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            GtkWidget* window = GTK_WIDGET(item->data);
            if (G_TYPE_CHECK_INSTANCE_TYPE(window, answerer->type) && gtk_widget_get_mapped(window)) {
                g_list_free(windows);
                if (!answerer->answer(window))
                    return G_SOURCE_CONTINUE;
                answerer->source = 0;
                return G_SOURCE_REMOVE;
            }
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
    }

    GType type;
    std::function<bool(GtkWidget*)> answer;
    guint source = 0;
};

// A window of the test tree, which the dialogs belong to.
struct OwnerWindow {
    OwnerWindow()
        : ui(makePtr<UI>())
        , tree(ui)
        , window(new UIWindowGtk)
    {
        window->create(UIWindow::WindowType::normal, 0, nullptr, ui);
    }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    ~OwnerWindow()
    {
        window->destroy();
        test::pumpPending();
    }

    ptr<UI> ui;
    test::WindowTestTree tree;
    ptr<UIWindowGtk> window;
};

class GtkDialogsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureGtk()); }
};

TEST_F(GtkDialogsTest, MessageBoxShowsCaptionAndPlainText)
{
    std::string title, text;
    gboolean markup = TRUE;
    DialogAnswerer answerer(GTK_TYPE_MESSAGE_DIALOG, [&](GtkWidget* dialog) {
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        gchar* shown = nullptr;
        g_object_get(dialog, "text", &shown, "use-markup", &markup, nullptr);
        text = shown;
        g_free(shown);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
    });
    showMessageBox(L"Fatal error", L"Could not create <b>Vostrelind</b> folder", nullptr);
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(title, "Fatal error");
    EXPECT_EQ(text, "Could not create <b>Vostrelind</b> folder");
    EXPECT_FALSE(markup);
}

TEST_F(GtkDialogsTest, FolderChooserReturnsTheAcceptedFolderAndNothingWhenCancelled)
{
    const boost::filesystem::path start = test::makeScratchFolder("chooser-start");
    const boost::filesystem::path chosen = test::makeScratchFolder("chooser-chosen");
    {
        bool asked = false;
        DialogAnswerer answerer(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* dialog) {
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
            if (!asked) {
                gtk_file_chooser_set_current_folder(chooser, chosen.c_str());
                asked = true;
            }
            // The chooser takes its new folder asynchronously.
            gchar* current = gtk_file_chooser_get_current_folder(chooser);
            const bool ready = current && chosen == current;
            g_free(current);
            if (ready)
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            return ready;
        });
        EXPECT_EQ(browseForFolder(L"VST2 folder", start, nullptr), chosen);
    }
    {
        DialogAnswerer answerer(GTK_TYPE_FILE_CHOOSER_DIALOG, [](GtkWidget* dialog) {
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return true;
        });
        EXPECT_EQ(browseForFolder(L"VST2 folder", start, nullptr), boost::filesystem::path());
    }
}

// Types the text as a user would, key by key (Shift where the symbol needs it).
void typeText(test::XTestInput& input, const std::string& text)
{
    for (const char c : text)
        input.tap(static_cast<unsigned char>(c));
}

void clickWidget(test::XTestInput& input, GtkWidget* widget)
{
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), area.width / 2, area.height / 2, &x, &y);
    int originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), &originX, &originY);
    input.moveTo(originX + x, originY + y);
    input.click(1);
}

// GTK's location completion keeps a few joined folder names whenever it has
// completed a typed path, which a busy machine gives it time to do. The leak
// checker's quick stack walk stops inside GLib, so no suppression can tell
// those names from our own: what is allocated on this thread meanwhile is not
// checked. The other chooser tests run our dialog code with the checker on.
class GtkCompletionLeakExempt {
public:
#if defined(__SANITIZE_ADDRESS__)
    GtkCompletionLeakExempt()
    {
        __lsan_disable();
    }
    ~GtkCompletionLeakExempt()
    {
        __lsan_enable();
    }
#else
    GtkCompletionLeakExempt() = default;
#endif
    GtkCompletionLeakExempt(const GtkCompletionLeakExempt&) = delete;
    GtkCompletionLeakExempt& operator=(const GtkCompletionLeakExempt&) = delete;
};

TEST_F(GtkDialogsTest, WindowFolderDialogReturnsTheFolderTypedIntoIt)
{
    test::StaticWindowScope staticWindow;
    const boost::filesystem::path chosen = test::makeScratchFolder("typed-folder");
    const OwnerWindow owner;
    const ptr<UIWindowGtk>& window = owner.window;
    test::XTestInput input;
    // The user opens the location field, types the folder and accepts it. The
    // answerer polls every 20 ms; a step whose effect has not shown is repeated
    // every half second, since a busy machine can leave a key press unanswered.
    enum class Step { open, type, accept } step = Step::open;
    int polls = 0;
    int typedAt = 0;
    constexpr int repeatEvery = 25;
    constexpr int giveUpAfter = 1500;
    DialogAnswerer answerer(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* dialog) {
        ++polls;
        // A dialog that never gets there is cancelled, so the test fails instead of hanging.
        if (polls > giveUpAfter) {
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return true;
        }
        // No window manager hands the new dialog the keyboard: it takes it as one would.
        if (!gtk_window_has_toplevel_focus(GTK_WINDOW(dialog))) {
            if (polls % repeatEvery == 1)
                gdk_window_focus(gtk_widget_get_window(dialog), GDK_CURRENT_TIME);
            return false;
        }
        GtkWidget* field = gtk_window_get_focus(GTK_WINDOW(dialog));
        const bool fieldShown = field && GTK_IS_ENTRY(field) && gtk_widget_get_mapped(field);
        switch (step) {
        case Step::open:
            if (fieldShown) {
                step = Step::type;
            } else if (polls % repeatEvery == 1) {
                input.key(GDK_KEY_Control_L, true);
                input.tap(GDK_KEY_l);
                input.key(GDK_KEY_Control_L, false);
            }
            return false;
        case Step::type:
            if (!fieldShown)
                return false;
            typeText(input, chosen.string());
            typedAt = polls;
            step = Step::accept;
            return false;
        case Step::accept: {
            if (!fieldShown)
                return false;
            // The completion may or may not have added the separator yet.
            const std::string text = gtk_entry_get_text(GTK_ENTRY(field));
            if (text == chosen.string() || text == chosen.string() + "/") {
                clickWidget(input, gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT));
                return true;
            }
            // Text that the completion mixed up is typed anew over all of it.
            if (polls - typedAt > 4 * repeatEvery) {
                gtk_editable_select_region(GTK_EDITABLE(field), 0, -1);
                step = Step::type;
            }
            return false;
        }
        }
        return false;
    });
    {
        [[maybe_unused]] GtkCompletionLeakExempt exempt;
        EXPECT_EQ(window->browseForFolder(L"Plug-in folder"), chosen);
    }
    EXPECT_TRUE(answerer.answered());
}

// The one filter of the dialog: its name and its pattern.
std::pair<std::string, std::string> onlyFilter(GtkFileChooser* chooser)
{
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    std::pair<std::string, std::string> filter;
    if (filters && !filters->next) {
        GtkFileFilter* only = GTK_FILE_FILTER(filters->data);
        filter.first = gtk_file_filter_get_name(only);
        GVariant* described = gtk_file_filter_to_gvariant(only);
        gchar* text = g_variant_print(described, FALSE);
        filter.second = text;
        g_free(text);
        g_variant_unref(described);
    }
    g_slist_free(filters);
    return filter;
}

TEST_F(GtkDialogsTest, OpenAndSaveDialogsShowOneFilterAndSaveAddsTheExtension)
{
    test::StaticWindowScope staticWindow;
    const boost::filesystem::path folder = test::makeScratchFolder("presets");
    const boost::filesystem::path existing = folder / "Warm Pad.vstpreset";
    boost::filesystem::ofstream(existing) << "preset";
    const OwnerWindow owner;
    const ptr<UIWindowGtk>& window = owner.window;
    const std::pair<std::string, std::string> expectedFilter { "Presets", "('Presets', [(0, '*.vstpreset')])" };
    {
        std::pair<std::string, std::string> filter;
        DialogAnswerer answerer(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* dialog) {
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
            filter = onlyFilter(chooser);
            EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(dialog)), std::string("Load preset"));
            // The chooser selects the file once it has read its folder.
            gtk_file_chooser_set_filename(chooser, existing.c_str());
            gchar* selected = gtk_file_chooser_get_filename(chooser);
            const bool ready = selected && existing == selected;
            g_free(selected);
            if (ready)
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            return ready;
        });
        EXPECT_EQ(window->openFileDialog(L"Presets", L"vstpreset", L"Load preset"), existing);
        EXPECT_EQ(filter, expectedFilter);
    }
    // The typed name gets the extension; replacing a file of the name written,
    // typed whole or completed by the extension, is asked first.
    boost::filesystem::ofstream(folder / "Taken.vstpreset") << "older";
    const struct {
        const char* typed;
        int replaceAnswer;
        boost::filesystem::path result;
    } saves[] = {
        { "Bright Lead", 0, folder / "Bright Lead.vstpreset" },
        { "Taken", GTK_RESPONSE_CANCEL, {} },
        { "Taken", GTK_RESPONSE_ACCEPT, folder / "Taken.vstpreset" },
        { "Taken.vstpreset", GTK_RESPONSE_CANCEL, {} },
    };
    for (const auto& save : saves) {
        std::pair<std::string, std::string> filter;
        std::string proposed;
        DialogAnswerer answerer(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* dialog) {
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
            if (proposed.empty()) {
                filter = onlyFilter(chooser);
                gchar* name = gtk_file_chooser_get_current_name(chooser);
                proposed = name ? name : "";
                g_free(name);
                gtk_file_chooser_set_current_folder(chooser, folder.c_str());
            }
            gchar* current = gtk_file_chooser_get_current_folder(chooser);
            const bool ready = current && folder == current;
            g_free(current);
            if (ready) {
                gtk_file_chooser_set_current_name(chooser, save.typed);
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            }
            return ready;
        });
        std::string question;
        DialogAnswerer replace(GTK_TYPE_MESSAGE_DIALOG, [&](GtkWidget* dialog) {
            gchar* text = nullptr;
            g_object_get(dialog, "text", &text, nullptr);
            question = text;
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(dialog), save.replaceAnswer);
            return true;
        });
        EXPECT_EQ(window->saveFileDialog(L"Init.vstpreset", L"Presets", L"vstpreset", L"Save preset"), save.result)
            << save.typed;
        EXPECT_EQ(filter, expectedFilter);
        EXPECT_EQ(proposed, "Init.vstpreset");
        EXPECT_EQ(replace.answered(), save.replaceAnswer != 0) << save.typed;
        if (save.replaceAnswer) {
            EXPECT_NE(question.find("Taken.vstpreset"), std::string::npos) << question;
        }
    }
}

// A name the chooser takes may be too long once the extension is added: the
// user is told so and chooses again, in the same folder.
TEST_F(GtkDialogsTest, SaveDialogSaysWhenTheNameWithItsExtensionIsTooLong)
{
    test::StaticWindowScope staticWindow;
    const boost::filesystem::path folder = test::makeScratchFolder("long-names");
    const OwnerWindow owner;
    const ptr<UIWindowGtk>& window = owner.window;
    const std::string longName(250, 'x');
    std::string told;
    std::string offeredAgain;
    std::string folderAgain;
    DialogAnswerer first(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* dialog) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        gchar* current = gtk_file_chooser_get_current_folder(chooser);
        const bool ready = current && folder == current;
        g_free(current);
        if (ready) {
            gtk_file_chooser_set_current_name(chooser, longName.c_str());
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        }
        return ready;
    });
    DialogAnswerer tooLong(GTK_TYPE_MESSAGE_DIALOG, [&](GtkWidget* dialog) {
        gchar* text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        told = text;
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
    });
    DialogAnswerer second(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* dialog) {
        if (!tooLong.answered())
            return false;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        gchar* current = gtk_file_chooser_get_current_folder(chooser);
        offeredAgain = name ? name : "";
        folderAgain = current ? current : "";
        g_free(name);
        g_free(current);
        if (folderAgain != folder.string())
            return false;
        gtk_file_chooser_set_current_name(chooser, "Short");
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        return true;
    });
    EXPECT_EQ(window->saveFileDialog(L"Init.vstpreset", L"Presets", L"vstpreset", L"Save preset"),
        folder / "Short.vstpreset");
    EXPECT_EQ(told, "The file name is too long. Please choose a shorter name.");
    EXPECT_EQ(offeredAgain, longName + ".vstpreset");
    EXPECT_EQ(folderAgain, folder.string());
}

} // namespace
} // namespace vld
