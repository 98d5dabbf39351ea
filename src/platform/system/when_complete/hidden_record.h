#pragma once
// The run's record of the hidden names of ours that stand in the user's folders until what
// they hold is complete. Each is noted before it exists and removed when the process ends,
// however it ends short of being killed. A run that was killed leaves its note behind: the
// next start removes what it lists, and nothing else, so no file of the user's is ever
// taken for ours by its name.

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

// Removes what stands at a noted `path` now, as the end of the process would (a folder with
// everything in it, links never followed), and forgets it.
void remove_hidden_entry(const std::string& path);

}  // namespace platform
