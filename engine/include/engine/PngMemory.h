#pragma once
// PNG pictures held in memory (a file read whole, Png for files on disk).
// Pixels come back as 8-bit RGBA; pictures above 16384 pixels a side are
// refused, as Png::Read does.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Bitmap.h"

namespace engine {

class PngMemory {
public:
    // Null when the bytes are not a PNG that decodes; `error` (optional) says why.
    static std::optional<Bitmap> Decode(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
};

}  // namespace engine
