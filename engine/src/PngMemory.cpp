/*
 * Turns PNG bytes held in memory into a Bitmap through libpng's simplified API; each failure
 * returns nullopt and, if the caller passed a string, leaves the reason in it.
 */
#include "engine/PngMemory.h"

#include <png.h>

namespace engine {

std::optional<Bitmap> PngMemory::Decode(const std::vector<std::uint8_t>& bytes, std::string* error) {
    if (bytes.empty()) {
        if (error) *error = "no PNG bytes";
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        if (error) *error = std::string("not a PNG: ") + image.message;
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    // By now libpng has read the header but no pixels, so an oversized picture is refused before
    // its bitmap is allocated; 16384 by 16384 at four bytes a pixel already takes 1 GiB.
    if (image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        if (error) *error = "PNG is too large";
        return std::nullopt;
    }
    Bitmap bmp(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, bmp.data(), 0, nullptr)) {
        if (error) *error = std::string("cannot decode PNG: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return bmp;
}

}  // namespace engine
