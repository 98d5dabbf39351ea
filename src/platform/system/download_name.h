#pragma once
// The names a download is offered under in the Downloads folder, made safe for the file
// system alike: our own PDF downloads by the URL text a page gave, the web engine's by the
// server's suggestion (Content-Disposition, a `download` attribute) or the address.

#include <expected>
#include <string>
#include <string_view>

#include "platform/system/free_name.h"

namespace platform {

// The last slash-separated piece of the URL text, cut before its first "?", given a ".pdf"
// ending unless it has one in any letter case, percent-decoded when that gives UTF-8, and
// with each of < > : " / \ | ? * turned into "_". Never fails; the response is not read.
std::string pdf_file_name_from_url(std::string_view url_text);

// The names a PDF download is offered under: the file name, then <stem>_1.pdf, <stem>_2.pdf,
// … where <stem> is the file name without every trailing ".pdf" (exactly these four
// lower-case characters).
NameSeries pdf_download_names(std::string_view file_name);

// Offers `folder`/`file_name`, then `folder`/<stem>_1.pdf, <stem>_2.pdf, … to `claim` while
// each is already present, and answers the first path claimed. A name longer than the
// folder takes is shortened before its ending (see NameSeries::at). Any other failure stops
// the walk and is answered unchanged.
std::expected<std::string, std::string> unique_pdf_download_path(std::string_view folder, std::string_view file_name,
                                                                 const ClaimPath& claim);

// The names a download the web engine started is offered under: `suggested` (what the
// engine read from the response), else the last path segment of `address`, else
// "download"; then name_1.ext, name_2.ext… Every name of the series holds no slash and none
// is "", "." or "..", so each names an entry inside the folder. The number goes before the
// extension (the part from the last dot; a leading dot starts none).
NameSeries engine_download_names(std::string_view suggested, std::string_view address);

}  // namespace platform
