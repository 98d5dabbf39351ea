#pragma once
// The name a downloaded document gets in the Downloads folder, and the first free path
// for it. The name comes from the URL text alone, never from the response.

#include <expected>
#include <string>
#include <string_view>

#include "platform/system/free_name.h"

namespace app {

// The last slash-separated piece of the URL text, cut before its first "?", given a ".pdf"
// ending unless it has one in any letter case, percent-decoded when that gives UTF-8, and
// with each of < > : " / \ | ? * turned into "_". Never fails.
std::string pdf_file_name_from_url(std::string_view url_text);

// The file name with every trailing ".pdf" (exactly these four lower-case characters) removed.
std::string download_stem(std::string_view file_name);

// The names a download is offered under: the file name, then <stem>_1.pdf, <stem>_2.pdf, …
platform::NameSeries download_names(std::string_view file_name);

// Offers `folder`/`file_name`, then `folder`/<stem>_1.pdf, <stem>_2.pdf, … to `claim` while
// each is already present, and answers the first path claimed. A name longer than the
// folder takes is shortened before its ending (see platform::NameSeries::at). Any other
// failure stops the walk and is answered unchanged.
std::expected<std::string, std::string> unique_download_path(std::string_view folder, std::string_view file_name,
                                                             const platform::ClaimPath& claim);

}  // namespace app
