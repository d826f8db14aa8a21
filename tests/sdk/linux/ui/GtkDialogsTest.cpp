#include "common/platform/Shell.h"
#include "linux/ui/GtkSession.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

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

} // namespace
} // namespace vld
