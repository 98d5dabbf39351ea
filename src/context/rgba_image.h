#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace context {

// Raw pixels, four bytes each (red, green, blue, alpha), rows from the top without gaps.
// Constant pixels are borrowed; pixels made at run time are owned.
class RgbaImage {
public:
    static RgbaImage borrowed(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height)
    {
        return RgbaImage(pixels, {}, width, height);
    }
    static RgbaImage owned(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height)
    {
        RgbaImage image({}, std::move(pixels), width, height);
        image.pixels_ = image.owned_;
        return image;
    }

    std::span<const std::uint8_t> pixels() const { return pixels_; }
    bool is_borrowed() const { return owned_.empty() && !pixels_.empty(); }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

    RgbaImage(RgbaImage&& other) noexcept = default;
    RgbaImage& operator=(RgbaImage&&) noexcept = default;

private:
    RgbaImage(std::span<const std::uint8_t> pixels, std::vector<std::uint8_t> owned, std::uint32_t width,
              std::uint32_t height)
        : pixels_(pixels), owned_(std::move(owned)), width_(width), height_(height)
    {
    }
    std::span<const std::uint8_t> pixels_;
    std::vector<std::uint8_t> owned_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace context
