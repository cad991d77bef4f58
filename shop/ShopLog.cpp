/*
 * Filters console lines by app mode and cleans values byte by byte, so the length stays the same:
 * "a:b|c" becomes "a_b_c".
 */
#include "shop/ShopLog.h"

#include "engine/Log.h"
#include "framework/ApplicationManager.h"

namespace shop {

void DevLog(const std::string& line) {
    if (ApplicationManager::appMode() == AppMode::Developing) engine::Log::Info(line);
}

std::string CleanValue(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not taken as negative and replaced.
        const auto u = static_cast<unsigned char>(c);
        if (c == ':' || c == '|' || u < 0x20 || u == 0x7f) c = '_';
    }
    return out;
}

}  // namespace shop
