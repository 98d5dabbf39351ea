#pragma once
// What a test reads back from disk: a file's bytes, a folder's entry names.

#include <filesystem>
#include <set>
#include <string>

namespace test_support {

// The whole file, byte for byte; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The names of the folder's entries, hidden ones included.
std::set<std::string> names_in(const std::filesystem::path& folder);

}  // namespace test_support
