// The URL-pattern code: a page-origin pattern and a label glob compiled from the first line,
// each then tested against the rest, a caller address and a window label. Beside crashes,
// a test must stay within a bounded number of steps (libFuzzer's -timeout catches one that
// backtracks without bound).
#include <cstddef>
#include <cstdint>

#include "access/label_pattern.h"
#include "access/remote_origin_pattern.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto rest = fuzz::as_text(data, size);
    const auto pattern_text = fuzz::take_until(rest, '\n');

    if (const auto origin = access_control::RemoteOriginPattern::compile(pattern_text)) {
        (void)origin->matches(rest);
        // A pattern's own text names no address it fails to read; the test must not throw.
        (void)origin->matches(pattern_text);
    }
    if (const auto label = access_control::LabelPattern::compile(pattern_text)) {
        (void)label->matches(rest);
        fuzz::require(label->matches(rest) == label->matches(rest), "a label test gives one answer");
    }
    return 0;
}
