/*
 * Takes a typed gift code from the pattern check to a credit and then to an outcome that waits for
 * a window. Send remembers the code and passes it to the settings bridge; Answer joins the reply
 * to that code, lets Redeem sort and credit it, stores the result and wakes the listener. Redeem
 * works from a table of reward kinds and makes each credit inside the bridge's CreditOnce. The
 * last code, the waiting outcome and the listener share one per-runtime state.
 */
#include "lobby/GiftCodes.h"

#include <regex>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "lobby/SettingsBridge.h"

namespace {

// There is one slot for the code and one for the outcome, so a newer value replaces the one before
// it.
struct GiftCodeState {
    explicit GiftCodeState(engine::Runtime&) {}
    std::string lastCode;
    std::optional<GiftCodeOutcome> unshown;
    std::function<void()> listener;
};

GiftCodeState& State() { return engine::Runtime::Get().Service<GiftCodeState>(); }

enum class Credit { Gold, Ticket, Life, Prop };

struct KindRow {
    const char* kind;
    Credit credit;
    std::int32_t prop;     // booster id for Prop
    const char* picture;
    std::int32_t lineId;   // -1: no reward line
    const char* source;
    std::int32_t logProp;
    const char* logType;
    std::int32_t limit;    // the largest count an answer may carry
};

// Each prefix includes its "_", so no prefix can match the start of another. The picture number is
// not the booster id: booster 4 shows Prop/05 and booster 5 shows Prop/07.
constexpr KindRow kKinds[] = {
    {"gold_", Credit::Gold, 0, "Prop/08", 8, "coin_get_cdkey", 8, "Gold", UserData::c_maxGold},
    {"ticket_", Credit::Ticket, 0, "Prop/04", -1, "prop_get_cdkey", 99, "Ticket", UserData::c_maxTicket},
    {"life_", Credit::Life, 0, "Prop/09", 7, "prop_get_cdkey", 7, "Life", 99},
    {"chongjibo_", Credit::Prop, 1, "Prop/01", 1, "prop_get_cdkey", 1, "Prop", UserData::c_maxProp},
    {"zhadan_", Credit::Prop, 2, "Prop/02", 2, "prop_get_cdkey", 2, "Prop", UserData::c_maxProp},
    {"jimu_", Credit::Prop, 3, "Prop/03", 3, "prop_get_cdkey", 3, "Prop", UserData::c_maxProp},
    {"chuizi_", Credit::Prop, 4, "Prop/05", 4, "prop_get_cdkey", 4, "Prop", UserData::c_maxProp},
    {"chanzi_", Credit::Prop, 6, "Prop/06", 6, "prop_get_cdkey", 6, "Prop", UserData::c_maxProp},
    {"shuazi_", Credit::Prop, 5, "Prop/07", 5, "prop_get_cdkey", 5, "Prop", UserData::c_maxProp},
};

GiftCodeOutcome Error(const std::string& key) {
    GiftCodeOutcome o;
    o.kind = GiftCodeOutcome::Kind::Error;
    o.errorKey = key;
    return o;
}

// What the player holds of the kind, counted as the credit counts it (lives
// beyond the five go to the life box).
std::int64_t Held(const KindRow& k) {
    auto& u = UserData::Instance();
    switch (k.credit) {
        case Credit::Gold: return u.GetUserGold();
        case Credit::Ticket: return u.GetUserTicket();
        case Credit::Life: return static_cast<std::int64_t>(u.GetUserLife()) + static_cast<std::int64_t>(u.GetUserBoxLife().size());
        case Credit::Prop: return u.GetUserPropByID(k.prop);
    }
    return 0;
}

// Nothing is returned about how much was really added; Redeem works that out from Held before and
// after.
void Give(const KindRow& k, std::int32_t n) {
    auto& u = UserData::Instance();
    switch (k.credit) {
        case Credit::Gold: u.AddUserGold(n); break;
        case Credit::Ticket: u.AddUserTicket(n); break;
        case Credit::Life: u.AddUserLife(n, "GameCode"); break;
        case Credit::Prop: u.AddUserPropByID(k.prop, n); break;
    }
}

// A whole number from 1 to `limit`, written in digits only.
std::optional<std::int32_t> Count(const std::string& text, std::int32_t limit) {
    // Nine digits at most keep the value under one billion, so it fits the 32-bit result. Signs
    // and spaces fail the digit test, while leading zeros are accepted: "007" gives 7.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > limit) return std::nullopt;
    return static_cast<std::int32_t>(n);
}

}  // namespace

bool GiftCodes::Matches(const std::string& code) {
    static const std::regex pattern(Pattern);
    return std::regex_match(code, pattern);
}

bool GiftCodes::Send(const std::string& code) {
    // A code that cannot be one is never sent: the player sees the hint at once.
    if (!Matches(code)) return false;
    // Stored before the call, so an answer that arrives during it already finds its code.
    State().lastCode = code;
    SettingsBridge::Get().ActivityGameCode(code);
    return true;
}

void GiftCodes::Answer(const std::string& answer) {
    auto& st = State();
    // The answer belongs to the code sent last; one that comes without a
    // code of this run is keyed by itself, as the purchase path keys it.
    const std::string code = st.lastCode.empty() ? answer : st.lastCode;
    GiftCodeOutcome outcome;
    // A failure while crediting becomes an error outcome, so the player gets a message and the
    // caller sees no exception.
    try {
        outcome = Redeem(code, answer);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("gift code ->") + code + "<- not credited: " + e.what());
        outcome = Error("Duihuanma_ERROR_RES");
    }
    // Leaves before the slot is touched, so a repeated answer cannot wipe an outcome that still
    // waits to be shown.
    if (outcome.kind == GiftCodeOutcome::Kind::None) return;
    st.unshown = std::move(outcome);
    if (st.listener) {
        // The listener may replace or clear itself through SetListener while it runs; the copy
        // keeps the running function alive.
        const auto copy = st.listener;
        copy();
    }
}

void GiftCodes::AnswerTyped(const std::string& text) {
    State().lastCode = text;
    Answer(text);
}

std::optional<GiftCodeOutcome> GiftCodes::TakeOutcome() {
    auto& st = State();
    auto out = std::move(st.unshown);
    // A moved-from optional still counts as filled. Without the reset, a second call would hand
    // out an empty shell as an outcome.
    st.unshown.reset();
    return out;
}

void GiftCodes::SetListener(std::function<void()> listener) { State().listener = std::move(listener); }

GiftCodeOutcome GiftCodes::Redeem(const std::string& code, const std::string& answer) {
    if (answer.find("Error") != std::string::npos) {
        if (answer == "Error:6001") return Error("Duihuanma_GA_ERROR_RES_1");
        if (answer == "Error:6002") return Error("Duihuanma_GA_ERROR_RES_2");
        if (answer == "Error:6003") return Error("Duihuanma_GA_ERROR_RES_3");
        return Error("Duihuanma_EMPTY");
    }
    // Asked before the split at "_", so a shop key that contains one is not mistaken for a kind
    // and a count.
    if (data::DataConfigGameShop::FindKey(answer)) {
        // The pack goes through the purchase path, which keeps its own
        // ledger; the kind step below never runs for it.
        SettingsBridge::Get().CreditShopRow(code, answer);
        GiftCodeOutcome o;
        o.kind = GiftCodeOutcome::Kind::ShopRow;
        return o;
    }
    const auto cut = answer.find('_');
    if (cut == std::string::npos) {
        engine::Log::Warning("gift-code answer ->" + answer + "<- names no reward");
        return Error("Duihuanma_EMPTY");
    }
    const KindRow* kind = nullptr;
    for (const auto& k : kKinds)
        if (answer.rfind(k.kind, 0) == 0) {
            kind = &k;
            break;
        }
    // For "gold_500" the prefix has 5 characters and Count gets "500". A count over the limit is
    // refused whole, not trimmed: "life_100" passes the limit of 99 and gives no reward.
    const auto n = kind ? Count(answer.substr(std::string(kind->kind).size()), kind->limit) : std::nullopt;
    if (!kind || !n) {
        engine::Log::Warning("gift-code answer ->" + answer + "<- is no reward this game knows");
        return Error("Duihuanma_EMPTY");
    }
    std::int64_t credited = 0;
    // The credit runs inside CreditOnce and is measured there. If the player has room for only 2
    // of 5 boosters, credited is 2.
    const bool done = SettingsBridge::Get().CreditOnce(code, answer, [&] {
        const std::int64_t before = Held(*kind);
        Give(*kind, *n);
        credited = Held(*kind) - before;
    });
    if (!done) {
        engine::Log::Info("gift code ->" + code + "<- was credited before; its answer is not shown again");
        GiftCodeOutcome o;
        o.kind = GiftCodeOutcome::Kind::None;
        return o;
    }
    GiftCodeOutcome o;
    o.kind = GiftCodeOutcome::Kind::Reward;
    o.picture = kind->picture;
    o.count = static_cast<std::int32_t>(credited);
    o.isTicket = kind->credit == Credit::Ticket;
    // Drops the first "_" only: "gold_500" becomes "gold500".
    o.sku_res = answer.substr(0, cut) + answer.substr(cut + 1);
    // Tickets have line id -1 and get no line, and neither does a credit of 0.
    if (kind->lineId >= 0 && o.count > 0) o.reward.emplace_back(kind->lineId, o.count);
    // The log carries what was credited, not what the answer named.
    SettingsBridge::Get().PropLog(kind->source, kind->logProp, o.count, kind->logType);
    return o;
}
