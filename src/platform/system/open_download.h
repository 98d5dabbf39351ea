#pragma once
// The one way a downloaded file reaches the desktop's default application, for a page's
// open_file and a download notice's "打开文件" alike: only the very file that was saved,
// and never one that would start something (a program, a script, a desktop entry) rather
// than show a document. Such a file is left where it is.

#include <expected>
#include <string>

#include "platform/system/file_identity.h"

namespace platform {

// The path no longer names the file saved there: moved, replaced, or a link in its place.
inline constexpr const char* kNotTheSavedFileText = "只能打开本次运行中下载的文件";
// The file would run rather than open.
inline constexpr const char* kLaunchesSomethingText = "此文件可以运行程序，为安全起见不会打开；文件仍保存在下载目录中";

struct OpenDownloadError {
    // True when the check refused the file and nothing was handed to the desktop; `text`
    // then says why in the user's words. Else `text` is the desktop's own reason.
    bool refused = false;
    std::string text;
};

// Checks that `path` still names the file `saved` and that it launches nothing, then opens
// it as open_with_default_app does. A path where nothing is found any more passes the check
// and fails to open. Blocking: for a worker thread.
std::expected<void, OpenDownloadError> open_downloaded_file(const std::string& path, const FileIdentity& saved);

}  // namespace platform
