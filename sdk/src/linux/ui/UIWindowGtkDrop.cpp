// The drop side of UIWindowGtk: files dragged over the window reach the
// UI as a drag payload, and the component under the pointer decides
// whether the window takes the drop.

#include "linux/ui/UIWindowGtk.h"

#include "linux/ui/GtkKeys.h"
#include "linux/ui/UIWindowGtkState.h"
#include "linux/ui/UriList.h"

#include <string_view>

namespace vld {

namespace {

// Files travel as a URI list; drags inside the program may offer only the
// private target.
GtkTargetEntry dropTargets[] = {
    { const_cast<gchar*>("text/uri-list"), 0, 0 },
    { const_cast<gchar*>("VLDINTERNALFORMAT"), GTK_TARGET_SAME_APP, 1 },
};

} // namespace

void UIWindowGtk::registerDropTarget()
{
    GtkWidget* area = state->area;
    gtk_drag_dest_set(area, GtkDestDefaults(0), dropTargets, G_N_ELEMENTS(dropTargets),
        GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    g_signal_connect(area, "drag-motion",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer w) -> gboolean {
            return static_cast<UIWindowGtk*>(w)->onDragMotion(context, x, y, time);
        }),
        this);
    g_signal_connect(area, "drag-leave", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, guint, gpointer w) {
        static_cast<UIWindowGtk*>(w)->onDragLeave(context);
    }),
        this);
    g_signal_connect(area, "drag-drop",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer w) -> gboolean {
            return static_cast<UIWindowGtk*>(w)->onDragDrop(context, x, y, time);
        }),
        this);
    g_signal_connect(area, "drag-data-received",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                        gpointer w) { static_cast<UIWindowGtk*>(w)->onDragDataReceived(context, data, time); }),
        this);
}

bool UIWindowGtk::onDragMotion(GdkDragContext* context, int x, int y, unsigned time)
{
    if (!state)
        return FALSE;
    if (state->dropLeaveSource) {
        g_source_remove(state->dropLeaveSource);
        state->dropLeaveSource = 0;
    }
    if (state->dropContext != context) {
        if (state->dropContext)
            leaveDrop();
        state->dropContext = GDK_DRAG_CONTEXT(g_object_ref(context));
        // The payload is made once the files have arrived; until then the drag offers nothing.
        const GdkAtom target = gtk_drag_dest_find_target(state->area, context, nullptr);
        if (target != GDK_NONE) {
            state->dropAwaitingData = true;
            gtk_drag_get_data(state->area, context, target, time);
        }
    }
    state->dropX = x;
    state->dropY = y;
    moveDropPointer(context);
    if (state)
        gdk_drag_status(context, GdkDragAction(dropEffect()), time);
    return TRUE;
}

void UIWindowGtk::onDragDataReceived(GdkDragContext* context, GtkSelectionData* data, unsigned time)
{
    if (!state || context != state->dropContext || !state->dropAwaitingData)
        return;
    state->dropAwaitingData = false;
    const gint length = gtk_selection_data_get_length(data);
    std::vector<boost::filesystem::path> files;
    if (length > 0)
        files = parseUriList(std::string_view(
            reinterpret_cast<const char*>(gtk_selection_data_get_data(data)), static_cast<std::size_t>(length)));
    // A drag without a local file offers nothing: the UI sees ordinary mouse moves.
    if (!files.empty()) {
        const ptr<OSDragDropMetaModePayload> payload = makePtr<OSDragDropMetaModePayload>(std::move(files));
        refreshModifiers();
        if (!state)
            return;
        state->ui->beginOSDragDrop(payload);
        if (!state)
            return;
        state->pendingPayload = payload;
        // The component under the pointer learns of the files from a move,
        // even when the pointer has held still since they were asked for.
        state->pointer.forgetDispatched();
    }
    // GTK gives no position with data that arrives during motion: the drag
    // stays where the last motion or the drop placed it.
    if (state->dropPending) {
        finishDrop(context, time);
        return;
    }
    moveDropPointer(context);
    if (state)
        gdk_drag_status(context, GdkDragAction(dropEffect()), time);
}

void UIWindowGtk::onDragLeave(GdkDragContext* context)
{
    if (!state || context != state->dropContext || state->dropLeaveSource)
        return;
    // GTK announces a leave right before every drop: only a leave that no
    // drop follows ends the drag.
    state->dropLeaveSource = g_idle_add(
        [](gpointer self) -> gboolean {
            auto* window = static_cast<UIWindowGtk*>(self);
            window->state->dropLeaveSource = 0;
            window->leaveDrop();
            return G_SOURCE_REMOVE;
        },
        this);
}

bool UIWindowGtk::onDragDrop(GdkDragContext* context, int x, int y, unsigned time)
{
    if (!state)
        return FALSE;
    if (state->dropLeaveSource) {
        g_source_remove(state->dropLeaveSource);
        state->dropLeaveSource = 0;
    }
    if (context != state->dropContext) {
        // A drop without any motion over the window before it.
        onDragMotion(context, x, y, time);
        if (!state)
            return TRUE;
    }
    state->dropX = x;
    state->dropY = y;
    if (state->dropAwaitingData)
        state->dropPending = true;
    else
        finishDrop(context, time);
    return TRUE;
}

void UIWindowGtk::moveDropPointer(GdkDragContext* context)
{
    // Keys held during a drag from another program reach that program, not
    // this window: the pointer's own modifier state tells them.
    GdkModifierType mask {};
    if (GdkDevice* device = gdk_drag_context_get_device(context))
        gdk_window_get_device_position(gtk_widget_get_window(state->area), device, nullptr, nullptr, &mask);
    state->modifiers = modifiersFromGdk(mask);
    const float scale = static_cast<float>(deviceScale());
    state->pointer.recordMove(
        Point { static_cast<float>(state->dropX) * scale, static_cast<float>(state->dropY) * scale });
    const ptr<UI> ui = state->ui;
    refreshInput();
    ui->update();
}

void UIWindowGtk::finishDrop(GdkDragContext* context, unsigned time)
{
    const ptr<UIWindow> keepAlive = boost::weak_from_raw(static_cast<UIWindow*>(this)).lock();
    const ptr<UI> ui = state->ui;
    const ptr<OSDragDropMetaModePayload> payload = state->pendingPayload;
    const int x = state->dropX, y = state->dropY;
    ui->beginInput();
    moveDropPointer(context);
    // Taken after the move: files that arrived with the drop are offered only now.
    const int effect = state ? dropEffect() : 0;
    ui->mouseUp(MouseButton::left);
    if (payload)
        if (const ptr<OSDragDropMetaModePayload::DropHandler> onDrop = payload->onDrop.lock()) {
            const float scale = static_cast<float>(deviceScale()) / ui->getScale();
            (*onDrop)(static_cast<float>(x) * scale, static_cast<float>(y) * scale);
        }
    ui->endMetaMode();
    refreshModifiers();
    ui->endInput();
    ui->update();
    gtk_drag_finish(context, effect != 0, FALSE, time);
    if (state)
        resetDrop();
}

void UIWindowGtk::leaveDrop()
{
    const ptr<UI> ui = state->ui;
    ui->mouseLeave();
    ui->endMetaMode();
    ui->update();
    if (state)
        resetDrop();
}

void UIWindowGtk::resetDrop()
{
    if (state->dropContext)
        g_object_unref(state->dropContext);
    state->dropContext = nullptr;
    state->dropAwaitingData = false;
    state->dropPending = false;
}

int UIWindowGtk::dropEffect() const
{
    const ptr<OSDragDropMetaModePayload>& payload = state->pendingPayload;
    if (!payload || !payload->overTarget || !payload->acceptsDrop)
        return 0;
    if (state->ownDragActive && !state->ui->getModifiers().hasCtrl())
        return GDK_ACTION_MOVE;
    return GDK_ACTION_COPY;
}

} // namespace vld
