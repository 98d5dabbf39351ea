// The event group: pages listen to named events and emit them to one another.
// An event reaches a page by running its callback in the listening document; a document
// that has gone (navigated away, or its window closed) loses its listeners on the next emit.

#include <memory>

#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"
#include "platform/groups/command_table.h"
#include "platform/groups/event_registry.h"
#include "platform/groups/group_args.h"
#include "platform/runtime/command_args.h"
#include "platform/groups/groups.h"
#include "util/format.h"

namespace platform::groups {
namespace {

std::string js(const nlohmann::json& value)
{
    // With the replace handler, invalid UTF-8 in a string becomes the replacement character
    // instead of throwing, so a bad payload cannot abort the emit.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Lives across the asynchronous script run and holds the registry weakly, so a pending evaluation
// does not keep the registry alive.
struct Pending {
    std::weak_ptr<EventRegistry> registry;
    std::uint64_t listener = 0;
};

// `event` is the event's JSON text.
void deliver(GroupHost& application, const std::shared_ptr<EventRegistry>& registry, const EventListener& listener,
             const std::string& event)
{
    // A listener whose window no longer exists is dropped at once, and no script runs.
    const auto window = application.window(listener.window_label);
    if (!window) {
        registry->forget(listener.id);
        return;
    }
    // The document checks its own token, so a callback id never reaches another document.
    const std::string script = util::format(
        "(function(){{var e=window.__HOST_EVENTS__;return !!(e&&e.deliver({},{},{}));}})()", js(listener.document),
        listener.handler, event);
    // Ownership passes to the callback as a raw pointer; the callback wraps it in a unique_ptr
    // again, so it is freed on every path.
    auto* pending = std::make_unique<Pending>(Pending{registry, listener.id}).release();
    webkit_web_view_evaluate_javascript(
        window->web_view(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
            GError* raw = nullptr;
            auto value = GObjectPtr<JSCValue>::adopt(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw));
            GErrorPtr error(raw);
            // Anything but a boolean true counts as not delivered, including a script error, a
            // missing event object or a refused token.
            const bool delivered = value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
            // If the registry is already gone, there is nothing left to forget.
            if (auto registry = owned->registry.lock(); registry && !delivered)
                registry->forget(owned->listener);
        },
        pending);
}

Answer emit(GroupHost& application, const std::shared_ptr<EventRegistry>& registry, const Invocation& call, bool aimed)
{
    // Checks run in order: the name, then the target (only for emit_to), then the payload; the
    // first failure is the answer.
    auto name = read_event_name(call);
    if (!name)
        return std::unexpected(name.error());
    std::optional<std::string> target;
    if (aimed) {
        auto read = read_event_target(call, "target");
        if (!read)
            return std::unexpected(read.error());
        target = std::move(*read);
    }
    // find_arg fails on a malformed argument and succeeds empty when no payload is given; an empty
    // payload is sent as JSON null.
    const auto payload = find_arg(call, "payload");
    if (!payload)
        return std::unexpected(payload.error());
    // The page's payload is passed on as text, once, never copied as a value.
    const std::string payload_text = *payload ? js(**payload) : "null";
    // recipients returns copies, so the forget calls made by deliver do not disturb this loop.
    for (const auto& listener : registry->recipients(*name, target))
        deliver(application, registry, listener,
                util::format(R"({{"event":{},"id":{},"payload":{}}})", js(*name), listener.id, payload_text));
    return nullptr;
}

}  // namespace

std::unique_ptr<CommandGroup> make_event_group()
{
    auto registry = std::make_shared<EventRegistry>();
    std::map<std::string, CommandTable::Command, std::less<>> commands{
        {"listen",
         [registry](GroupHost&, const Invocation& call) -> Answer {
             auto name = read_event_name(call);
             auto target = read_event_target(call, "target");
             auto handler = id_arg(call, "handler");
             auto document = text_arg(call, "document");
             if (auto error = first_error(name, target, handler, document))
                 return std::unexpected(*error);
             // The listener is tied to the calling window, and its new id is the answer; unlisten
             // later needs that id together with the same event name.
             return registry->listen({.event = *name,
                                      .window_label = call.window_label,
                                      .label = *target,
                                      .handler = *handler,
                                      .document = *document});
         }},
        {"unlisten",
         [registry](GroupHost&, const Invocation& call) -> Answer {
             auto name = read_event_name(call);
             auto id = id_arg(call, "eventId");
             if (auto error = first_error(name, id))
                 return std::unexpected(*error);
             registry->unlisten(*name, *id);
             return nullptr;
         }},
        {"emit", [registry](GroupHost& app, const Invocation& call) { return emit(app, registry, call, false); }},
        {"emit_to", [registry](GroupHost& app, const Invocation& call) { return emit(app, registry, call, true); }},
    };
    return std::make_unique<CommandTable>("event", std::move(commands));
}

}  // namespace platform::groups
