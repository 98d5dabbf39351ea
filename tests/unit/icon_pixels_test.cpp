// The committed icons and the window-icon pixels decoded from them at build time. The
// reference decoding here is gdk-pixbuf's, independent of the build's own PNG decoder.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "context/default_window_icon_pixels.h"
#include "platform/gobject_ptr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The icons folder of the source tree, whose root path is given at compile time.
const std::filesystem::path kIcons = std::filesystem::path(QUORLINTH_SOURCE_DIR) / "icons";

// Reads the file in binary mode, so every byte is kept unchanged.
Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Assembles width bytes, least significant first; for example 0x10 then 0x00 gives 16. The caller
// must keep at + width within the span.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

// Filled from one 16-byte directory entry: byte 0 is width, 1 is height, 2 is the colour count, 4
// to 5 are planes and 6 to 7 are bits per pixel. The image bytes are located by the size at 8 and
// the offset at 12.
struct IcoImage {
    std::uint32_t side;  // the directory's width; every image here is square
    std::uint32_t height;
    std::uint32_t colours;
    std::uint32_t planes;
    std::uint32_t bits;
    Bytes data;
};

// The 6-byte header holds the image count at offset 4. The loop stops at that count, at a
// directory cut short by the file end, or at the first entry whose data runs past the file.
std::vector<IcoImage> ico_images(const Bytes& ico)
{
    std::vector<IcoImage> images;
    if (ico.size() < 6)
        return images;
    const auto count = little_endian(ico, 4, 2);
    for (std::uint32_t i = 0; i < count && 6 + 16 * (i + 1) <= ico.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        const auto size = little_endian(ico, entry + 8, 4);
        const auto offset = little_endian(ico, entry + 12, 4);
        // Widening to size_t keeps offset + size from wrapping around in 32 bits.
        if (std::size_t{offset} + size > ico.size())
            break;
        images.push_back({ico[entry], ico[entry + 1], ico[entry + 2], little_endian(ico, entry + 4, 2),
                          little_endian(ico, entry + 6, 2), Bytes(ico.begin() + offset, ico.begin() + offset + size)});
    }
    return images;
}

bool is_png(const Bytes& data)
{
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A file must hold more than the eight signature bytes to count as PNG.
    return data.size() > sizeof signature && std::memcmp(data.data(), signature, sizeof signature) == 0;
}

struct Decoded {
    int width;
    int height;
    Bytes rgba;  // rows packed without gaps
};

// Feeds the bytes to a gdk-pixbuf PNG loader, then closes it. The write error is reported first,
// then the close error, else "no image".
std::expected<Decoded, std::string> decode_png(const Bytes& png)
{
    GError* raw_error = nullptr;
    auto loader = platform::GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", &raw_error));
    if (!loader)
        return std::unexpected(std::string(platform::GErrorPtr(raw_error)->message));
    const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw_error);
    platform::GErrorPtr write_error(raw_error);
    raw_error = nullptr;
    // A failed write passes no error slot to close, so only the first error is collected.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw_error : nullptr);
    platform::GErrorPtr close_error(raw_error);
    if (!written || !closed)
        return std::unexpected(std::string(write_error   ? write_error->message
                                           : close_error ? close_error->message
                                                         : "no image"));

    // Not adopted: the loader keeps ownership of this pixbuf.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    // Only 8-bit, four-channel images with alpha are accepted, so each pixel is exactly four
    // bytes.
    if (!pixbuf || gdk_pixbuf_get_n_channels(pixbuf) != 4 || !gdk_pixbuf_get_has_alpha(pixbuf) ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return std::unexpected("not 8-bit RGBA");
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    Decoded decoded{width, height, {}};
    // Rows are copied one at a time because rowstride may exceed width × 4. A 16-pixel row copies
    // 64 bytes and skips any padding.
    for (int y = 0; y < height; ++y)
        decoded.rgba.insert(decoded.rgba.end(), pixels + y * stride, pixels + y * stride + width * 4);
    return decoded;
}

// The first image in the ICO, decoded independently, must equal the built-in pixels byte for byte.
TEST(IconFilesTest, WindowIconPixelsAreTheFirstImageOfTheIcoDecoded)
{
    const auto images = ico_images(read_file(kIcons / "icon.ico"));
    ASSERT_FALSE(images.empty());
    const auto decoded = decode_png(images.front().data);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->width, static_cast<int>(context::kDefaultWindowIconSide));
    EXPECT_EQ(decoded->height, static_cast<int>(context::kDefaultWindowIconSide));
    ASSERT_EQ(decoded->rgba.size(), context::kDefaultWindowIconPixels.size());
    EXPECT_TRUE(std::ranges::equal(decoded->rgba, context::kDefaultWindowIconPixels));
}

// In the ICO directory a colour count of 0 means no palette. Every entry must also have one plane,
// 32 bits and PNG-encoded data.
TEST(IconFilesTest, IcoHoldsFiveThirtyTwoBitPngImagesFrom16To128)
{
    const auto images = ico_images(read_file(kIcons / "icon.ico"));
    const std::uint32_t sides[] = {16, 32, 48, 64, 128};
    ASSERT_EQ(images.size(), std::size(sides));
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        const auto& image = images[i];
        EXPECT_EQ(image.side, sides[i]);
        EXPECT_EQ(image.height, sides[i]);
        EXPECT_EQ(image.colours, 0u);
        EXPECT_EQ(image.planes, 1u);
        EXPECT_EQ(image.bits, 32u);
        ASSERT_TRUE(is_png(image.data));
        const auto decoded = decode_png(image.data);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(decoded->width, static_cast<int>(sides[i]));
        EXPECT_EQ(decoded->height, static_cast<int>(sides[i]));
    }
}

TEST(IconFilesTest, ThemePngsAreTheSidesTheirNamesSay)
{
    const struct {
        const char* file;
        int side;
    } cases[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto decoded = decode_png(read_file(kIcons / c.file));
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(decoded->width, c.side);
        EXPECT_EQ(decoded->height, c.side);
    }
}

}  // namespace
