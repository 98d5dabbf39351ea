/*
 * Replaces each of the nine refused characters in `name` with an underscore, in place.
 */
#include "platform/system/safe_file_name.h"

#include <array>

namespace platform {

void replace_refused_file_name_characters(std::string& name)
{
    constexpr std::array refused{'<', '>', ':', '"', '/', '\\', '|', '?', '*'};
    for (char& c : name)
        for (const char bad : refused)
            if (c == bad)
                c = '_';
}

}  // namespace platform
