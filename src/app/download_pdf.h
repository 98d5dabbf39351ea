#pragma once
// The download_pdf command: fetch a URL and save its body as a PDF in the Downloads folder.

#include <expected>
#include <functional>
#include <string>

namespace app {

using DownloadDone = std::function<void(std::expected<std::string, std::string>)>;

// Returns at once; never blocks its caller (the main thread). `done` is called exactly
// once, from some other thread, with the saved file's full path or the error text. The
// path is recorded in downloaded_files() before `done` runs; a failed call records
// nothing and leaves no file behind.
void download_pdf(std::string url, DownloadDone done);

// "无法找到下载目录": the Downloads folder is not set at all.
inline constexpr const char* kNoDownloadsFolderText = "无法找到下载目录";

}  // namespace app
