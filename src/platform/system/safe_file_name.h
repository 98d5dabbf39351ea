#pragma once
// The characters a saved file's name never holds, whichever download saved it.

#include <string>

namespace platform {

// Turns each of < > : " / \ | ? * into "_": the characters file names must not hold on the
// platform the names were first made for, kept out everywhere so a name means the same
// wherever the file travels (and a slash never leaves the folder).
void replace_refused_file_name_characters(std::string& name);

}  // namespace platform
