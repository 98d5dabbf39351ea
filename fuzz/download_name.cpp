// Naming a download: our own PDF downloads from the URL a page gave, and the engine's
// downloads from the server's suggestion (Content-Disposition) or the address. Input: the
// suggestion, a line break, then the address. Beside crashes, every name offered must stay
// an entry inside the Downloads folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "platform/system/download_name.h"

namespace {

bool is_entry_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool ends_with_pdf_in_any_case(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return tail == ".pdf";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto whole = fuzz::as_text(data, size);

    const std::string pdf = platform::pdf_file_name_from_url(whole);
    fuzz::require(is_entry_name(pdf) && ends_with_pdf_in_any_case(pdf), "a PDF's name is a .pdf entry of the folder");
    const auto ours = platform::pdf_download_names(pdf);
    for (long long index : {0LL, 1LL, 2LL, 1000LL})
        fuzz::require(is_entry_name(ours.at(index)), "each name of a PDF's series is an entry of the folder");

    auto rest = whole;
    const auto suggested = fuzz::take_until(rest, '\n');
    const auto engine = platform::engine_download_names(suggested, rest);
    for (long long index : {0LL, 1LL, 2LL, 1000LL})
        fuzz::require(is_entry_name(engine.at(index)), "each name of a download's series is an entry of the folder");
    return 0;
}
