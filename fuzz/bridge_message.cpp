// The message carrier's message: the parameters the web process sends, read as the
// untrusted serialized bytes of a variant of any type (a compromised web process chooses
// both), then taken apart as the bridge takes them.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <glib.h>

#include "platform/bridge/call_message.h"
#include "platform/gobject_ptr.h"

namespace {

struct VariantDeleter {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::GBytesPtr bytes(g_bytes_new(data, size));
    const VariantPtr outer(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_VARIANT, bytes.get(), FALSE)));
    const VariantPtr parameters(g_variant_get_variant(outer.get()));
    const auto call = platform::read_call_message(parameters.get());
    (void)call;
    return 0;
}
