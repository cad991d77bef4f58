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
    Bitmap() : stamp_(NewStamp()) {}
    Bitmap(int width, int height, Color32 fill = {});
    // A copy has the same pixels and so the same stamp; a picture moved from
    // is left empty, with a stamp of its own.
    Bitmap(const Bitmap& o) : width_(o.width_), height_(o.height_), pixels_(o.pixels_), stamp_(o.stamp()) {}
    Bitmap(Bitmap&& o) noexcept
        : width_(o.width_), height_(o.height_), pixels_(std::move(o.pixels_)), stamp_(o.stamp()) {
        o.Emptied();
    }
    Bitmap& operator=(const Bitmap& o) {
        if (this != &o) {
            width_ = o.width_;
            height_ = o.height_;
            pixels_ = o.pixels_;
            stamp_ = o.stamp();
            changed_ = false;
        }
        return *this;
    }
    Bitmap& operator=(Bitmap&& o) noexcept {
        if (this != &o) {
            width_ = o.width_;
            height_ = o.height_;
            pixels_ = std::move(o.pixels_);
            stamp_ = o.stamp();
            changed_ = false;
            o.Emptied();
        }
        return *this;
    }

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
    void Set(int x, int y, Color32 c) {
        Touch();
        pixels_[static_cast<std::size_t>(y) * width_ + x] = Pack(c);
    }
    // Handing out writable pixels counts as a change (see stamp()): write
    // through the pointer at once, never keep it for later.
    std::uint32_t* Row(int y) {
        Touch();
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    std::uint32_t* data() {
        Touch();
        return pixels_.data();
    }
    const std::uint32_t* data() const { return pixels_.data(); }
    void Fill(Color32 c);

    // Number of different RGBA values in the picture.
    std::size_t DistinctColors() const;

    // Names the picture's present contents: a new stamp at every change (every
    // writable access), the same for a copy; never the same for two pictures
    // with different pixels. The painter repaints only what changed by it.
    // Ask for it on one thread at a time.
    std::uint64_t stamp() const {
        if (changed_) {
            stamp_ = NewStamp();
            changed_ = false;
        }
        return stamp_;
    }
    // The next stamp is a fresh one; for a change made through a pointer
    // handed out earlier too. (Cheap: pixels are set one by one.)
    void Touch() { changed_ = true; }

private:
    static std::uint64_t NewStamp();
    void Emptied() {
        width_ = height_ = 0;
        pixels_.clear();
        Touch();
    }
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
    mutable std::uint64_t stamp_;
    mutable bool changed_ = false;
};

}  // namespace engine
