#pragma once
// The open_file command: opens a file that download_pdf (or the web view) saved in this
// run, nothing else, and nothing that would run.

#include <expected>
#include <string>

#include "platform/system/open_download.h"

namespace app {

// What a path download_pdf did not save in this run is answered with; nothing is opened.
inline constexpr const char* kOpenFileRefusedText = platform::kNotTheSavedFileText;

// Blocking; runs on a worker thread. A saved file that would run something is answered
// platform::kLaunchesSomethingText and stays where it is. Any failure to open is
// answered "IO error".
std::expected<void, std::string> open_file(const std::string& path);

}  // namespace app
