#pragma once
// The open_file command: opens a file that download_pdf saved in this run, nothing else.

#include <expected>
#include <string>

namespace app {

// What a path download_pdf did not save in this run is answered with; nothing is opened.
inline constexpr const char* kOpenFileRefusedText = "只能打开本次运行中下载的文件";

// Blocking; runs on a worker thread. Any failure to open is answered "IO error".
std::expected<void, std::string> open_file(const std::string& path);

}  // namespace app
