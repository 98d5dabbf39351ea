#pragma once
// Files of ours, and the web engine's files written for us, that stand under hidden names
// in the user's folders until they are complete. Each is noted before it exists and
// removed when the process ends, however it ends short of being killed. A run that was
// killed leaves its note behind: the next start removes what it lists, and nothing else,
// so no file of the user's is ever taken for ours by its name.

#include <expected>
#include <string>

namespace platform {

// Keeps this run's note in `folder` (made when missing) and removes what the notes of
// earlier runs list, when no live process holds them any more. Called at start-up, before
// any hidden file is made; called again with another folder, the note moves there.
// Without it, hidden files are still removed at every end but a kill.
void keep_hidden_file_notes_in(const std::string& folder);

// `path` may stand in a user's folder from now on; removed at the end of the process.
void remember_hidden_file(const std::string& path);
// `path` no longer stands there as ours (it was removed, or it became the user's file).
void forget_hidden_file(const std::string& path);

// A folder of ours, hidden in `folder`, for a writer that leaves files of its own beside the
// one it was asked to write (the web engine does, under names of its own choosing): noted
// before it exists, and removed with everything in it. Fails with the file system's text.
std::expected<std::string, std::string> make_hidden_folder_in(const std::string& folder);
// Removes such a folder with everything in it, now.
void remove_hidden_folder(const std::string& path);

}  // namespace platform
