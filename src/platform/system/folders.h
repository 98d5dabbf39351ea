#pragma once
// Where the user's downloads go.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What a download answers when the Downloads folder is not set at all.
inline constexpr const char* kNoDownloadsFolderText = "无法找到下载目录";

// The XDG download directory, read afresh on every call from
// $XDG_CONFIG_HOME/user-dirs.dirs (or $HOME/.config/user-dirs.dirs); when none is set,
// $HOME/Downloads, the folder's usual default. Empty when neither is a setting (no
// download entry and no HOME). The folder is neither tested nor created.
//
// Read here rather than through GLib's cache so that a setting changed while the program
// runs is honoured and so that tests can point it at a temporary folder.
std::optional<std::string> downloads_folder();

// The XDG_DOWNLOAD_DIR entry of a user-dirs.dirs text: "$HOME/…" (joined to `home`) or an
// absolute path, in double quotes with the shell's escapes (\" \\ \$ \`); the last entry
// wins, trailing slashes are dropped.
// Empty when the text has no usable entry.
std::optional<std::string> download_dir_from_user_dirs(std::string_view text, std::string_view home);

}  // namespace platform
