#pragma once
// A picture from someone else's address (a friend's profile picture): fetched
// over https only, at most 1 MiB, and decoded only as a PNG of at most 1024
// pixels a side, read from memory. Anything else -- another scheme, a
// larger body, another format, a larger picture, a broken file -- answers
// no picture and the caller keeps its default.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "engine/Bitmap.h"

namespace platform {

struct RemotePicture {
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;
    static constexpr int kMaxSide = 1024;

    // Whether the address may be fetched at all.
    static bool Allowed(const std::string& url);
    // The picture in `bytes`, or none (`why` says why).
    static std::optional<engine::Bitmap> Decode(const std::string& bytes, std::string* why = nullptr);
    // One fetch; `done` runs once on the main thread (at once when the
    // address is refused).
    static void Fetch(const std::string& url, std::function<void(std::optional<engine::Bitmap>)> done);
};

}  // namespace platform
