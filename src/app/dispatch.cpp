/*
 * Routes a page call by command name to a spawned task. The task reads the call's text argument,
 * runs the command, and answers through the call's responder; an argument error is answered at
 * once.
 */
#include "app/dispatch.h"

#include <memory>

#include "app/download_pdf.h"
#include "app/open_file.h"
#include "platform/runtime/command_args.h"
#include "platform/runtime/task_runtime.h"

namespace app {
namespace {

void run_open_file(platform::Invocation call)
{
    auto path = platform::text_arg(call, "path");
    if (!path) {
        call.responder.respond(std::unexpected(path.error()));
        return;
    }
    auto opened = open_file(*path);
    // A successful open answers JSON null.
    call.responder.respond(opened ? platform::Answer(nullptr) : std::unexpected(opened.error()));
}

void run_download_pdf(platform::Invocation call)
{
    auto url = platform::text_arg(call, "url");
    if (!url) {
        call.responder.respond(std::unexpected(url.error()));
        return;
    }
    // The completion callable must be copyable to sit in a std::function, so every copy shares
    // this one responder through the shared pointer.
    auto responder = std::make_shared<platform::Responder>(std::move(call.responder));
    download_pdf(std::move(*url), [responder](std::expected<std::string, std::string> saved) {
        responder->respond(saved ? platform::Answer(nlohmann::json(*saved)) : std::unexpected(saved.error()));
    });
}

}  // namespace

bool dispatch_command(platform::Invocation& call)
{
    if (call.command == "open_file") {
        // The call is moved into the task, so after a true return the caller's call is moved-from.
        platform::spawn_call(std::move(call), run_open_file);
        return true;
    }
    if (call.command == "download_pdf") {
        platform::spawn_call(std::move(call), run_download_pdf);
        return true;
    }
    // On false the call is untouched and stays with the caller.
    return false;
}

}  // namespace app
