#pragma once
// The web engine calls a body complete when its connection closes between two chunks, and a
// coded (gzip) body complete wherever it was cut: it does not check the end it never saw.
// Such a body is fetched once more by our own client, which fails a chunked body without
// its last chunk and a body short of its length, and asks for no coding at all.

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/net/http_client.h"

namespace platform {

// Whether the engine's word that the body of `download` is whole can be taken: true for a
// body of an announced length (which is measured afterwards) and for whatever we could not
// fetch again anyway (not http or https, not a GET).
bool engine_can_vouch_for_end(WebKitDownload* download);

using OwnFetchDone = std::move_only_function<void(HttpFileOutcome)>;

// Fetches `url` into an unnamed file of `folder` with the cookies `context` holds for it, so
// the site's login goes with it. `done` runs once, on the main thread.
void fetch_with_own_client(WebKitWebContext* context, std::string url, std::string folder, OwnFetchDone done);

}  // namespace platform
