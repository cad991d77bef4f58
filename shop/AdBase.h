#pragma once
// The advert event record the Android side sends with its advert messages:
// a JSON object with the texts "type" ("video" or "interstitial"), "name"
// (the advert network), "page" (the place) and "adId".
#include <optional>
#include <string>

struct AdBase {
    std::string type, name, page, adId;
};

// The record in `text`; nullopt when the text is not a JSON object. Missing
// or non-text fields read as empty.
std::optional<AdBase> ParseAdBase(const std::string& text);
