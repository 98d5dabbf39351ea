/*
 * Reads back what tests left on disk: a whole file through a stream iterator (a file that cannot
 * be opened yields nothing) and a folder's entry names, sorted by the set.
 */
#include "support/folder_contents.h"

#include <fstream>
#include <iterator>

namespace test_support {

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::set<std::string> names_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace test_support
