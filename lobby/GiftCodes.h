#pragma once
// Gift codes: the code the player typed is checked, sent for redemption and
// its answer credited once per code. An answer is credited when it arrives,
// whether a settings window is open or not; what it gave (or the error) is
// kept until a settings window shows it.
//
// Answers: "Error:6001" to "Error:6003" (the code does not exist, was used,
// has expired), any other text holding "Error", the key of a shop row (the
// pack is credited through the purchase path), or a kind and a count joined
// by "_" ("gold_500"). A count is a whole number from 1 to the kind's limit;
// a credit that would pass what the player may hold stops there, and the
// outcome says what was credited.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "level/LevelServices.h"

struct GiftCodeOutcome {
    // None: a re-delivered answer of a code credited before; nothing to show.
    enum class Kind { None, Error, ShopRow, Reward };
    Kind kind = Kind::Error;
    std::string errorKey;     // the language key of the error line
    std::string picture;      // the reward's picture
    std::int32_t count = 0;   // what was credited
    bool isTicket = false;
    std::vector<RewardObj> reward;  // the lines to fly (none for tickets)
    std::string sku_res;      // the answer without its "_"
};

class GiftCodes {
public:
    static constexpr const char* Pattern = "^[A-Za-z0-9]+$";

    static bool Matches(const std::string& code);
    // Sends a code that matches the pattern; false (nothing sent) otherwise.
    static bool Send(const std::string& code);
    // The answer to the code sent last; credits it and keeps the outcome.
    static void Answer(const std::string& answer);
    // A developer build's redemption: nothing is sent, the typed text is
    // its own answer.
    static void AnswerTyped(const std::string& text);
    // The outcome not shown yet, taken.
    static std::optional<GiftCodeOutcome> TakeOutcome();
    // Who is told that an outcome waits (the open settings window).
    static void SetListener(std::function<void()> listener);

    // The outcome of an answer, with its credit made (pure of the window).
    static GiftCodeOutcome Redeem(const std::string& code, const std::string& answer);
};
