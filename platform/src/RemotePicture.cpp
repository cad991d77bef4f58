/*
 * Downloads a PNG over https and hands the caller a decoded bitmap, or nothing when a step refuses
 * it. Fetch checks the address, passes the size limit to Http::Get, and gives a good reply to
 * Decode, which tests length, signature and header size before it unpacks pixels. The reason for a
 * refusal goes to the log; the callback only sees an empty optional.
 */
#include "platform/RemotePicture.h"

#include <png.h>

#include <cstring>

#include "engine/Log.h"
#include "platform/Http.h"

namespace platform {

bool RemotePicture::Allowed(const std::string& url) {
    constexpr const char* scheme = "https://";
    if (url.size() <= std::strlen(scheme) || url.compare(0, std::strlen(scheme), scheme) != 0) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

std::optional<engine::Bitmap> RemotePicture::Decode(const std::string& bytes, std::string* why) {
    auto fail = [why](const char* reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (bytes.size() > kMaxBytes) return fail("larger than 1 MiB");
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) return fail("not a PNG picture");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return fail("a broken PNG picture");
    // The size is known from the header, before any pixel is unpacked.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        // The begin call allocated libpng's read state, so this early return has to release it.
        png_image_free(&image);
        return fail("larger than 1024 pixels a side");
    }
    image.format = PNG_FORMAT_RGBA;
    engine::Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 means tightly packed rows, here width * 4 bytes, so the bitmap must hold
    // width * height * 4 bytes.
    if (!png_image_finish_read(&image, nullptr, bitmap.data(), 0, nullptr)) {
        png_image_free(&image);
        return fail("a broken PNG picture");
    }
    return bitmap;
}

void RemotePicture::Fetch(const std::string& url, std::function<void(std::optional<engine::Bitmap>)> done) {
    if (!Allowed(url)) {
        engine::Log::Warning("picture: only https addresses are fetched");
        // This answer arrives before Fetch returns.
        if (done) done(std::nullopt);
        return;
    }
    Http::Get(
        url,
        [done = std::move(done)](const HttpReply& reply) {
            std::optional<engine::Bitmap> picture;
            std::string why = reply.error;
            if (reply.ok()) picture = Decode(reply.body, &why);
            if (!picture) engine::Log::Warning("picture: not taken: " + why);
            if (done) done(std::move(picture));
        },
        kMaxBytes);
}

}  // namespace platform
