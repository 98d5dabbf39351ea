// The part of the bridge that runs in the engine's web process. The window's side cannot tell
// which frame posted a script message, but this side can: every document gets a post function
// bound to the origin the engine gave that document, so a call that arrives through it is
// judged by the frame that made it, whatever the page claims.

#include <memory>
#include <string>

#include <webkit2/webkit-web-extension.h>

#include "platform/bridge/message_names.h"
#include "platform/gobject_ptr.h"

namespace {

using platform::GCharPtr;
using platform::GObjectPtr;

WebKitWebExtension* g_extension = nullptr;

// A script world of our own: the page's scripts cannot replace what is read there.
WebKitScriptWorld* own_world()
{
    static WebKitScriptWorld* world = webkit_script_world_new();
    return world;
}

// The serialised origin of the frame's document ("null" for an opaque one: sandboxed or data:).
std::string document_origin(WebKitFrame* frame)
{
    auto context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, own_world()));
    if (!context)
        return "null";
    auto origin = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(context.get(), "self.origin", -1));
    if (!origin || !jsc_value_is_string(origin.get()))
        return "null";
    GCharPtr text(jsc_value_to_string(origin.get()));
    return text ? text.get() : "null";
}

// What one document's post function is bound to.
struct Poster {
    guint64 page_id;
    std::string origin;
};

struct PendingReply {
    guint64 page_id;
    GObjectPtr<JSCValue> on_reply;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) noexcept
{
    std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
    auto reply = GObjectPtr<WebKitUserMessage>::adopt(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr));
    if (!reply)
        return;  // the window is gone; nobody waits for the answer
    GVariant* parameters = webkit_user_message_get_parameters(reply.get());
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
        return;
    const auto ignored = GObjectPtr<JSCValue>::adopt(jsc_value_function_call(
        pending->on_reply.get(), G_TYPE_STRING, g_variant_get_string(parameters, nullptr), G_TYPE_NONE));
}

// post(text, onReply): sends the text with this document's origin; onReply gets the answer.
void post(JSCValue* text, JSCValue* reply_to, gpointer data) noexcept
{
    const auto& poster = *static_cast<Poster*>(data);
    if (!jsc_value_is_string(text) || !jsc_value_is_function(reply_to))
        return;
    WebKitWebPage* page = webkit_web_extension_get_page(g_extension, poster.page_id);
    if (!page)
        return;
    GCharPtr message_text(jsc_value_to_string(text));
    WebKitUserMessage* message = webkit_user_message_new(
        platform::kCallMessageName,
        g_variant_new(platform::kCallMessageType, poster.origin.c_str(), message_text.get()));
    auto pending = std::make_unique<PendingReply>(PendingReply{poster.page_id, GObjectPtr<JSCValue>::retain(reply_to)});
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending.release());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) noexcept
{
    auto context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    if (!context)
        return;
    // The function owns its poster from here; the engine drops it with the document.
    auto poster = std::make_unique<Poster>(Poster{webkit_web_page_get_id(page), document_origin(frame)});
    auto function = GObjectPtr<JSCValue>::adopt(jsc_value_new_function(
        context.get(), nullptr, G_CALLBACK(post), poster.release(),
        [](gpointer data) { std::unique_ptr<Poster>{static_cast<Poster*>(data)}; }, G_TYPE_NONE, 2, JSC_TYPE_VALUE,
        JSC_TYPE_VALUE));
    auto global = GObjectPtr<JSCValue>::adopt(jsc_context_get_global_object(context.get()));
    jsc_value_object_define_property_data(global.get(), platform::kPostFunctionName, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                          function.get());
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    g_extension = extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
