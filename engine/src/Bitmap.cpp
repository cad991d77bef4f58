/*
 * Holds pictures as packed 32-bit pixels and moves them to and from PNG files with libpng's
 * simplified interface. A new picture takes a stamp from NewStamp, which does not give the same
 * number twice, whatever the thread. Png::Read and Png::Write report failure through their result
 * and fill the error text only when the caller passes a place for it.
 */
#include "engine/Bitmap.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include <png.h>

#include "engine/Png.h"

namespace engine {

// Negative sides become 0 and give an empty picture. The pixel count uses width_ and height_, so
// both must stay declared before pixels_ in the class.
Bitmap::Bitmap(int width, int height, Color32 fill)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, Pack(fill)), stamp_(NewStamp()) {}

void Bitmap::Fill(Color32 c) {
    Touch();
    std::fill(pixels_.begin(), pixels_.end(), Pack(c));
}

std::uint64_t Bitmap::NewStamp() {
    // Each thread takes stamps from a block of its own, so pictures written on
    // several threads at once do not queue up for one counter.
    constexpr std::uint64_t kBlock = 1 << 16;
    static std::atomic<std::uint64_t> blocks{1};
    thread_local std::uint64_t next = 0, end = 0;
    if (next == end) {
        // Relaxed order is enough, as only distinct block numbers matter. The first block starts
        // at 65536, so smaller stamps are never given out; stamps from different threads say
        // nothing about which is newer.
        next = blocks.fetch_add(1, std::memory_order_relaxed) * kBlock;
        end = next + kBlock;
    }
    return next++;
}

std::size_t Bitmap::DistinctColors() const {
    std::unordered_set<std::uint32_t> seen(pixels_.begin(), pixels_.end());
    return seen.size();
}

std::optional<Bitmap> Png::Read(const std::filesystem::path& file, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.string().c_str())) {
        if (error) *error = std::string("cannot read PNG ") + file.string() + ": " + image.message;
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    // Checked before the pixels are allocated, since the sizes come from the file: 16384 by 16384
    // already takes 1 GiB.
    if (image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        if (error) *error = "PNG " + file.string() + " is too large";
        return std::nullopt;
    }
    Bitmap bmp(static_cast<int>(image.width), static_cast<int>(image.height));
    // The bitmap's bytes are R, G, B, A in memory, as PNG_FORMAT_RGBA writes them.
    if (!png_image_finish_read(&image, nullptr, bmp.data(), 0, nullptr)) {
        if (error) *error = std::string("cannot decode PNG ") + file.string() + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return bmp;
}

bool Png::Write(const std::filesystem::path& file, const Bitmap& bitmap, std::string* error) {
    if (bitmap.empty()) {
        if (error) *error = "cannot write an empty picture to " + file.string();
        return false;
    }
    std::error_code ec;
    // A failure here is not reported by itself; the write below then fails and gives the message.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width());
    image.height = static_cast<png_uint_32>(bitmap.height());
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, file.string().c_str(), 0, bitmap.data(), 0, nullptr)) {
        if (error) *error = std::string("cannot write PNG ") + file.string() + ": " + image.message;
        return false;
    }
    return true;
}

}  // namespace engine
