#pragma once
// Two small rules every channel and service object of the shop follows.
#include <string>
#include <string_view>

namespace shop {

// Console lines that carry receipts, order ids, product ids or analytics
// texts: written only in developer mode (ApplicationManager::appMode
// Developing), never in a player's build.
void DevLog(const std::string& line);

// A value from outside the game (an advert record's field, a product or
// order id) made safe to stand inside a "key:value|" text: ":", "|" and
// control characters become "_", so it cannot end its pair or add pairs.
std::string CleanValue(std::string_view value);

}  // namespace shop
