#pragma once
// PNG files, through libpng. Pixels come back as 8-bit RGBA whatever the file
// holds (palette, grey, 16-bit).
#include <filesystem>
#include <optional>
#include <string>

#include "engine/Bitmap.h"

namespace engine {

class Png {
public:
    // Null when the file is missing or not a PNG; `error` (optional) says why.
    static std::optional<Bitmap> Read(const std::filesystem::path& file, std::string* error = nullptr);
    // Writes the whole picture (parent folders are made); false with `error` on failure.
    static bool Write(const std::filesystem::path& file, const Bitmap& bitmap, std::string* error = nullptr);
};

}  // namespace engine
