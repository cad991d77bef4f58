#pragma once
// Addresses and store ids the game talks to, kept out of the code in one
// shipped file, "Data/Config/GameSettings" (a JSON object of texts), so a
// build can point them elsewhere without a code change.
//
//   ipLookupAddress        the IP-geolocation service; the entry asks its "/json"
//   contentVersionAddress  the server of the story pack's version file; the
//                          first scene asks its "/family/version.json" (an
//                          https address; empty: no check, the local
//                          version stands)
//
// The file is read once per runtime; a missing or malformed file is logged
// and every setting reads as empty, which switches its feature off.
#include <string>

class GameSettings {
public:
    static constexpr const char* Resource = "Data/Config/GameSettings";
    static constexpr const char* IpLookupAddress = "ipLookupAddress";
    static constexpr const char* ContentVersionAddress = "contentVersionAddress";

    // The setting's text, or "" when the file lacks it.
    static std::string Get(const std::string& key);
};
