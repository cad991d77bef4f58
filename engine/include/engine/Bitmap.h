#pragma once
// Pictures in memory: 8-bit RGBA pixels, rows from the top, straight (not
// premultiplied) alpha. Every drawing in the engine ends up in one of these.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
};

// Each channel clamped to 0..1, times 255, rounded to the nearest integer with
// halves going to the even neighbour.
inline Color32 ToColor32(Color c) {
    auto ch = [](float v) {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<std::uint8_t>(std::nearbyint(v * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}
inline Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Color32 fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    // Packed so that the bytes in memory read R, G, B, A.
    static constexpr std::uint32_t Pack(Color32 c) {
        return std::uint32_t(c.r) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16) | (std::uint32_t(c.a) << 24);
    }
    static constexpr Color32 Unpack(std::uint32_t p) {
        return {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)};
    }

    Color32 At(int x, int y) const { return Unpack(pixels_[static_cast<std::size_t>(y) * width_ + x]); }
    void Set(int x, int y, Color32 c) { pixels_[static_cast<std::size_t>(y) * width_ + x] = Pack(c); }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }
    void Fill(Color32 c);

    // Number of different RGBA values in the picture.
    std::size_t DistinctColors() const;

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace engine
