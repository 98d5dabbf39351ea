#pragma once
// The download_pdf command: fetch a URL and save its body as a PDF in the Downloads folder.

#include <expected>
#include <functional>
#include <string>

#include "platform/system/folders.h"

namespace app {

using DownloadDone = std::function<void(std::expected<std::string, std::string>)>;

// Looks up the Downloads folder, then returns without waiting for the transfer: call it
// on a worker, never on the main thread. `done` is called exactly once with the saved
// file's full path or the error text: before download_pdf returns when there is no
// Downloads folder or the URL is refused, else from another thread. The body goes to
// disk as it arrives and gets its name only when complete. The path is recorded in
// downloaded_files() before `done` runs; a failed call records nothing and leaves no
// file behind.
void download_pdf(std::string url, DownloadDone done);

// "无法找到下载目录": the Downloads folder is not set at all.
inline constexpr const char* kNoDownloadsFolderText = platform::kNoDownloadsFolderText;

}  // namespace app
