// The drag side of UIWindowGtk: files, and presets written out as files,
// dragged out of the window. Each drag runs a loop of its own until GTK's
// drag has ended, as the caller expects a drag to return only then.

#include "linux/ui/UIWindowGtk.h"

#include "common/platform/MessageLoop.h"
#include "common/system/ThreadCallback.h"
#include "common/ui/PresetFiles.h"
#include "linux/ui/UIWindowGtkState.h"
#include "linux/ui/UriList.h"

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <optional>

namespace vld {

namespace {

// Folders for preset files, private to the user; a drop target may read
// the files after the drag, so they go only when the program ends.
class PresetFolders {
public:
    ~PresetFolders()
    {
        for (const boost::filesystem::path& folder : folders) {
            boost::system::error_code ignored;
            boost::filesystem::remove_all(folder, ignored);
        }
    }

    std::optional<boost::filesystem::path> make()
    {
        gchar* made = g_dir_make_tmp("vostrelind-drag-XXXXXX", nullptr);
        if (!made)
            return std::nullopt;
        folders.emplace_back(made);
        g_free(made);
        return folders.back();
    }

private:
    std::vector<boost::filesystem::path> folders;
};

PresetFolders& presetFolders()
{
    static PresetFolders folders;
    return folders;
}

// One turn of the main loop, or a short pause when nothing was waiting, so
// that a preset filled by another thread is polled, not spun on.
void waitForData()
{
    if (!g_main_context_iteration(nullptr, FALSE))
        g_usleep(10 * 1000);
}

} // namespace

struct UIWindowGtk::DragOffer {
    GtkTargetEntry target;
    GdkDragAction actions;
    const Image* image = nullptr;
    ptr<ThreadCallback> dropCallback;
    // The URI list, made when a drop target first asks; nothing when it cannot be made.
    std::function<std::optional<std::string>()> makeUriList;
    // Whether the list can be made without waiting; always, when not given.
    std::function<bool()> isDataSettled;

    std::optional<std::string> uriList;
    bool failed = false;
    bool dropped = false;
    bool ended = false;
    MessageLoop* loop = nullptr;
    GdkDragContext* context = nullptr;
    // Ends a drag whose data could not be made, rather than leaving it to the user.
    guint cancelSource = 0;
};

Result<> UIWindowGtk::runDrag(DragOffer& offer)
{
    if (!state)
        return Error(L"DoDragDrop error. The window is not created");
    const ptr<UIWindow> keepAlive = boost::weak_from_raw(static_cast<UIWindow*>(this)).lock();
    GtkWidget* area = GTK_WIDGET(g_object_ref(state->area));
    GtkTargetList* targets = gtk_target_list_new(&offer.target, 1);
    GdkEvent* event = gtk_get_current_event();
    GdkDragContext* context
        = gtk_drag_begin_with_coordinates(area, targets, offer.actions, GDK_BUTTON_PRIMARY, event, -1, -1);
    // GTK lets go of the context when the drag ends; the handlers on it go after that.
    if (context)
        g_object_ref(context);
    offer.context = context;
    if (event)
        gdk_event_free(event);
    gtk_target_list_unref(targets);
    if (!context) {
        g_object_unref(area);
        return Error(L"DoDragDrop error. The drag could not start");
    }
    if (offer.image && !offer.image->isNull()) {
        // A copy of its own: the caller may draw on the image while the drag runs.
        const Image icon = offer.image->copy();
        gtk_drag_set_icon_surface(context, icon.cairoSurface());
    }

    const gulong dataHandler = g_signal_connect(area, "drag-data-get",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer o) {
            auto& offer = *static_cast<DragOffer*>(o);
            // GTK wants the answer before this returns. The wait turns the
            // main loop, in which other windows ask too (each on its first
            // motion, this one included): they wait here as well, and all
            // are answered from the one list.
            while (!offer.uriList && !offer.failed && offer.isDataSettled && !offer.isDataSettled())
                waitForData();
            if (!offer.uriList && !offer.failed) {
                offer.uriList = offer.makeUriList();
                offer.failed = !offer.uriList;
            }
            // Every reader gets the same list of files, each of which it opens for itself.
            if (offer.uriList)
                gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                    reinterpret_cast<const guchar*>(offer.uriList->data()), static_cast<gint>(offer.uriList->size()));
            else if (!offer.cancelSource)
                offer.cancelSource = g_idle_add(
                    [](gpointer o) -> gboolean {
                        auto& offer = *static_cast<DragOffer*>(o);
                        offer.cancelSource = 0;
                        if (!offer.ended)
                            gtk_drag_cancel(offer.context);
                        return G_SOURCE_REMOVE;
                    },
                    &offer);
        }),
        &offer);
    const gulong endHandler
        = g_signal_connect(area, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer o) {
              auto& offer = *static_cast<DragOffer*>(o);
              offer.ended = true;
              if (offer.loop)
                  offer.loop->quit();
          }),
            &offer);
    // Ends the drag at once, without the icon's slide back.
    const gulong failedHandler = g_signal_connect(area, "drag-failed",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) -> gboolean { return TRUE; }), nullptr);
    const gulong dropHandler
        = g_signal_connect(context, "drop-performed", G_CALLBACK(+[](GdkDragContext*, gint, gpointer o) {
              auto& offer = *static_cast<DragOffer*>(o);
              offer.dropped = true;
              if (offer.dropCallback)
                  offer.dropCallback->requestCallback();
          }),
            &offer);

    if (!offer.ended) {
        MessageLoop loop;
        offer.loop = &loop;
        loop.run();
        offer.loop = nullptr;
    }
    if (offer.cancelSource)
        g_source_remove(offer.cancelSource);
    g_signal_handler_disconnect(area, dataHandler);
    g_signal_handler_disconnect(area, endHandler);
    g_signal_handler_disconnect(area, failedHandler);
    g_signal_handler_disconnect(context, dropHandler);
    g_object_unref(context);
    g_object_unref(area);
    // The drag took the button's release: whatever held the mouse lets go.
    if (state)
        state->ui->releaseMouseCapture();
    dragFinished.emit();
    if (offer.failed)
        return Error(L"DoDragDrop error. The dragged data could not be made");
    return {};
}

Result<> UIWindowGtk::doFileDrag(
    const ptr<ThreadCallback>& dropCallback, const std::vector<boost::filesystem::path>& files, const Image& image)
{
    DragOffer offer { { const_cast<gchar*>("text/uri-list"), 0, 0 }, GDK_ACTION_COPY, &image, dropCallback,
        [&files]() -> std::optional<std::string> { return makeUriList(files); } };
    return runDrag(offer);
}

Result<> UIWindowGtk::doFileDrag(
    const ptr<ThreadCallback>& dropCallback, const std::vector<boost::filesystem::path>& files, bool internal)
{
    DragOffer offer { internal ? GtkTargetEntry { const_cast<gchar*>("VLDINTERNALFORMAT"), GTK_TARGET_SAME_APP, 1 }
                               : GtkTargetEntry { const_cast<gchar*>("text/uri-list"), 0, 0 },
        internal ? GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE) : GDK_ACTION_COPY, nullptr, dropCallback,
        [&files]() -> std::optional<std::string> { return makeUriList(files); } };
    if (state)
        state->ownDragActive = true;
    Result<> result = runDrag(offer);
    if (state)
        state->ownDragActive = false;
    return result;
}

Result<> UIWindowGtk::doFileDrag(const ptr<ThreadCallback>& dropCallback,
    const std::vector<ptr<socialapi::StreamPreset>>& presets, const Image& image)
{
    DragOffer offer { { const_cast<gchar*>("text/uri-list"), 0, 0 }, GDK_ACTION_COPY, &image, dropCallback,
        [&presets]() -> std::optional<std::string> {
            const std::optional<boost::filesystem::path> folder = presetFolders().make();
            if (!folder)
                return std::nullopt;
            Result<std::vector<boost::filesystem::path>> files = writePresetFiles(presets, *folder);
            if (!files)
                return std::nullopt;
            return makeUriList(files.value());
        },
        [&presets] { return presetTransfersSettled(presets); } };
    Result<> result = runDrag(offer);
    if (!offer.dropped || offer.failed)
        for (const ptr<socialapi::StreamPreset>& preset : presets)
            preset->abandon();
    return result;
}

} // namespace vld
