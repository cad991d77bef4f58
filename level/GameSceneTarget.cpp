// The level's goals: the slots' set-up, the win tests, what the board reports
// when pieces and layer objects go, the slot refresh, and the icons that fly
// from the board to their slot. Counted (iTargetNum) rises when an item is
// reported, moving (iTargetMoveNum) when its icon starts and falls when it
// lands, so the count shown drops one per landing icon while the win test
// already passes once the last item is reported.
#include <algorithm>
#include <cmath>
#include <limits>

#include "board/mechanics/CandyManage.h"
#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/Collect.h"
#include "board/model/DataManage.h"
#include "board/model/Down.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/ResManage.h"
#include "board/skills/EffectManage.h"
#include "engine/Art.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"
#include "level/GameScene.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

namespace {

// Colour goals occupy one unbroken range of codes between these two; IsColourCode relies on that.
constexpr int kColourFirst = static_cast<int>(LevelTargetType::CandiesRed);
constexpr int kColourLast = static_cast<int>(LevelTargetType::CandiesOrange);
constexpr const char* kFlightTemplate = "GameScene/GameObj/TargetObj";
constexpr const char* kPieceSprites = "GameScene/GameObj/Element/Candy/";

bool IsColourCode(int code) { return code >= kColourFirst && code <= kColourLast; }

// Codes with a win test; 14, 15, 17 and unknown codes have none.
bool HasTest(int code) {
    // A code that fails here gets no set-up in InitTargets and false from GetTargetWin.
    // GetGameWinByChange skips it unless it is the first goal.
    return (code >= 1 && code <= 13) || code == 16 || code == 18 || code == 19 || code == 20 || IsColourCode(code);
}

// Codes whose counters are filled from the board at set-up.
bool CountedFromBoard(int code) { return code == 1 || code == 2 || code == 3 || code == 9 || code == 16; }

// Only for indexes already checked: -1 from SlotOf would wrap to a huge value.
std::size_t U(int i) { return static_cast<std::size_t>(i); }

// The piece key registered for a goal at set-up. Empty when there is no board or nothing was
// registered for the code.
std::string GoalKey(int code) {
    auto* board = GameManage::Instance();
    if (!board) return {};
    auto it = board->sCreateTargetKey.find(code);
    return it == board->sCreateTargetKey.end() ? std::string() : it->second;
}

void PlaySound(data::AudioKey key, bool now = false) { BoardServices::Audio().PlaySFX2D(key, now); }

void Pulse(engine::Component* c) {
    if (c) EffectManage::PlayScale(c->transform());
}

void Collected(const std::string& effect, int slot) {
    if (auto* fx = EffectManage::Instance()) fx->PlayUICollect(effect, slot);
}

// The board's picture of a piece key, as the goal panel shows it.
engine::SpritePtr PieceSprite(const std::string& key) {
    // A key the data table does not know is used as the file name itself; a known one is
    // translated to its s_ResName2 entry.
    auto k = data::DataGameObj::FindKey(key);
    if (!k) return engine::Sprite::Load(kPieceSprites + key);
    return engine::Sprite::Load(kPieceSprites +
                                data::DataGameObj::Instance().GetContentByKeyAndType(*k, data::GameObjType::s_ResName2));
}

// The candy picture of a colour goal's letter: the board's candy sprite of
// that colour.
engine::SpritePtr CandySpriteOf(const std::string& letter) {
    // n stays 0 when the letter is unknown or its id is not a number, so index 0 is then looked
    // up. The board's loaded sprite comes first, then the default path at that index, and the
    // letter's own file only when the index is outside both lists.
    int n = 0;
    if (auto k = data::DataGameObj::FindKey(letter))
        n = StringUtils::ParseInt(data::DataGameObj::Instance().GetContentByKeyAndType(*k, data::GameObjType::id)).value_or(0);
    if (auto* res = ResManage::Instance(); res && n >= 0 && U(n) < res->CandySprite.size() && res->CandySprite[U(n)])
        return res->CandySprite[U(n)];
    const auto paths = ResManage::DefaultPaths("CandySprite");
    return n >= 0 && U(n) < paths.size() ? engine::Sprite::Load(paths[U(n)]) : engine::Sprite::Load(kPieceSprites + letter);
}

// A goal of a kind that counts pieces of one key (bears, cakes and honey jars
// are all "elements by key") shows that piece: "Target/target_<code>_<key>"
// when the art names it, else the kind's own "Target/target_<code>".
std::string GoalIconPath(int code, const std::string& key) {
    // For code 5 and key "K" the variant is "Target/target_5_K". Codes outside 4-10 and 12, or an
    // empty key, keep "Target/target_<code>".
    std::string path = "Target/target_" + std::to_string(code);
    if (key.empty() || !((code >= 4 && code <= 10) || code == 12)) return path;
    const std::string variant = path + "_" + key;
    const std::string rule = StringUtils::ToLower(engine::Art::Match(variant).pattern);
    if (engine::Resources::Locate(variant + ".png") || StringUtils::StartsWith(rule, "target/target_")) return variant;
    return path;
}

engine::Vec3 WorldOf(engine::Component* c) { return c ? c->transform()->position() : engine::Vec3{}; }

}  // namespace

// ---- lookups ------------------------------------------------------------------

std::vector<int> GameScene::SlotCodes() const {
    const auto& types = LevelManage::Instance().iLevelType;
    // Goals beyond kMaxSlots are cut off, so an index into this list is valid for the per-slot
    // arrays too.
    const std::size_t n = std::min<std::size_t>(types.size(), kMaxSlots);
    return {types.begin(), types.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Gives -1 when the level lacks the goal, which callers must test before indexing. A code listed
// twice resolves to its first slot.
int GameScene::SlotOf(int code) const {
    const auto codes = SlotCodes();
    auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
}

// "CANDY_3" gives "C", as 64 + 3 is 67, the code of 'C'. "CANDY_27", a non-numeric tail or another
// prefix gives an empty string.
std::string GameScene::ColourLetter(const std::string& key) {
    if (!StringUtils::StartsWith(key, "CANDY_")) return {};
    const auto n = StringUtils::ParseInt(key.substr(6));
    // Only letters: a number that would not name one gives no key at all.
    if (!n || *n < 1 || *n > 26) return {};
    return std::string(1, static_cast<char>(64 + *n));
}

std::int32_t GameScene::GetCandyTypeCount(const std::string& key) const {
    auto* board = GameManage::Instance();
    if (!board) return 0;
    std::int32_t n = 0;
    // References whose piece is gone come back null and are skipped, so only existing pieces
    // count.
    for (const auto& ref : board->AllCandies())
        if (Candy* c = ref.Get(); c && c->key == key) ++n;
    return n;
}

std::int32_t GameScene::GetCrateNum() const {
    auto* board = GameManage::Instance();
    if (!board) return 0;
    std::int32_t n = 0;
    for (const auto& ref : board->AllCandies())
        if (Candy* c = ref.Get(); c && StringUtils::StartsWith(c->key, "Crate")) ++n;
    return n;
}

// Counts the cells that have a Down. Goal 1 is met when this rises to the number of cells, while
// goals 2, 3 and 9 are met when their board counts fall to zero.
std::int32_t GameScene::GetTarget1Count() const {
    auto* board = GameManage::Instance();
    if (!board) return 0;
    std::int32_t n = 0;
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c)
            if (board->GetDown(r, c)) ++n;
    return n;
}

std::int32_t GameScene::GetTarget2Count() const {
    auto* board = GameManage::Instance();
    if (!board) return 0;
    std::int32_t n = 0;
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c)
            if (board->GetCollect(r, c)) ++n;
    return n;
}

std::int32_t GameScene::GetTarget3Count() const { return GetCandyTypeCount("J"); }

// Relies on the key InitTarget registers, so it is meaningful only after goal 4 has been set up.
std::int32_t GameScene::GetTarget4Count() const { return GetCandyTypeCount(GoalKey(4)); }

std::int32_t GameScene::GetTarget9Count() const {
    auto* board = GameManage::Instance();
    const std::string key = GoalKey(9);
    // Without a registered key nothing can match, so the grid is not searched.
    if (!board || key.empty()) return 0;
    std::int32_t n = 0;
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c)
            if (Down* d = board->GetDown(r, c); d && d->key == key) ++n;
    return n;
}

// ---- set-up -------------------------------------------------------------------

void GameScene::InitTargets() {
    // The keys must go first: registration below keeps an entry that already exists, so a key from
    // an earlier level would otherwise survive into this one.
    if (auto* board = GameManage::Instance()) board->sCreateTargetKey.clear();
    iTargetMoveNum.fill(0);
    iTargetNum.fill(0);
    iTargetMaxCount.fill(0);
    const auto codes = SlotCodes();
    targetCount = static_cast<int>(codes.size());
    for (int i = 0; i < targetCount; ++i) {
        const int code = codes[U(i)];
        if (IsColourCode(code)) InitTargetCandy(code, i);
        else if (HasTest(code)) InitTarget(code, i);
        // 14, 15 and 17 set nothing up.
    }
    // The goal total the buy-moves window weighs the player's best try
    // against: this level's, taken once every slot shows its count.
    std::int32_t total = 0;
    // GoalsLeft reads the slots' texts, which the set-up calls above have just written through
    // RefreshTarget.
    for (const std::int32_t left : GoalsLeft()) total += std::max(0, left);
    LevelServices::BuyMoveCurrentTarget() = total;
}

// The order matters here: refill flags, then the goal's key, then the required count, then the
// refresh that shows it. Goal 11 is handed to InitTargetCandy, which derives a letter from the
// key.
void GameScene::InitTarget(int code, int idx) {
    if (idx < 0 || idx >= kMaxSlots) return;
    auto* board = GameManage::Instance();
    const auto& level = LevelManage::Instance();
    const LevelObject& goal = level.target[U(idx)];
    if (code == 11) {
        InitTargetCandy(code, idx);
        return;
    }
    if (auto* icon = targetIcon[U(idx)].Get()) {
        icon->SetSprite(GoalIconPath(code, goal.key));
        if (code == 9) icon->rectTransform()->SetSizeDelta({60, 60});
        else icon->SetNativeSize();
    }
    iTargetMoveNum[U(idx)] = 0;
    if (code != 1 && code != 2 && code != 3) iTargetNum[U(idx)] = 0;
    // The refill flags look at the board before the key is registered.
    if (code == 12) InitCDNumLess = GetCandyTypeCount(goal.key) < goal.value;
    if (code == 13) InitHPNumLess = GetCandyTypeCount("HP1") < goal.value;
    if (code == 18) InitRingNumLess = GetCandyTypeCount("JZ03") < goal.value;
    // Must come before the counts below, since GetTarget9Count looks up this key and would give 0
    // without it. The refresh of goal 4 needs it as well. try_emplace keeps the first key if a
    // code appears twice.
    if (board && ((code >= 4 && code <= 10) || code == 12)) board->sCreateTargetKey.try_emplace(code, goal.key);
    if (CountedFromBoard(code)) {
        switch (code) {
            // What is required is what is still uncovered: with 70 cells and 10 already covered,
            // 60.
            case 1: iTargetMaxCount[U(idx)] = CandyManage::Instance().iCandyNum - GetTarget1Count(); break;
            case 2: iTargetMaxCount[U(idx)] = GetTarget2Count(); break;
            case 3: iTargetMaxCount[U(idx)] = GetTarget3Count(); break;
            case 9: iTargetMaxCount[U(idx)] = GetTarget9Count(); break;
            default: iTargetMaxCount[U(idx)] = GetCrateNum(); break;
        }
    } else {
        iTargetMaxCount[U(idx)] = goal.value;
    }
    // With isInit true the refresh makes no sound and leaves the ad button check out.
    RefreshTarget(code, true);
}

void GameScene::InitTargetCandy(int type, int idx) {
    if (idx < 0 || idx >= kMaxSlots) return;
    auto* board = GameManage::Instance();
    const LevelObject& goal = LevelManage::Instance().target[U(idx)];
    std::string icon = "Target/target_11";
    // Only the slot that registers the code adds the letter to its icon, so "CANDY_3" gives
    // "Target/target_11C". A code already registered keeps the plain picture.
    if (board && !board->sCreateTargetKey.contains(type)) {
        const std::string letter = ColourLetter(goal.key);
        board->sCreateTargetKey[type] = letter;
        icon += letter;
    }
    if (auto* img = targetIcon[U(idx)].Get()) {
        img->SetSprite(icon);
        img->SetNativeSize();
    }
    iTargetMoveNum[U(idx)] = 0;
    iTargetNum[U(idx)] = 0;
    // Colour goals take their requirement from the level data, not from what lies on the board.
    iTargetMaxCount[U(idx)] = goal.value;
    RefreshTarget(type, true);
}

// ---- tests --------------------------------------------------------------------

bool GameScene::GetTargetWin(int code) {
    const int slot = SlotOf(code);
    if (slot < 0) return true;  // nothing of it to collect
    switch (code) {
        // Goals 1, 2, 3 and 9 are judged by the board itself, not by the counters, so icons still
        // in flight do not affect them.
        case 1: return GetTarget1Count() >= CandyManage::Instance().iCandyNum;
        case 2: return GetTarget2Count() == 0;
        case 3: return GetTarget3Count() == 0;
        case 9: return GetTarget9Count() == 0;
        // The tests for 12, 13 and 18 are not pure queries: they may clear the refill flag of
        // their goal.
        case 12: return GetTarget12Win();
        case 13: return GetTarget13Win();
        case 18: return GetTarget18Win();
        default:
            if (!HasTest(code)) return false;
            // Compares the reported count, which already includes pieces whose icons have not
            // landed.
            return iTargetNum[U(slot)] >= iTargetMaxCount[U(slot)];
    }
}

namespace {

// Goals 12, 13 and 18: met when collected reaches required; once the board
// holds enough with what is collected, the refill stops adding them.
bool PieceGoalWin(std::int32_t onBoard, std::int32_t collected, std::int32_t required, bool& less) {
    // With 10 required, 4 collected and 6 on the board the flag is cleared, though the goal is not
    // yet met. The function never sets it back to true, so the flag stays cleared even if the
    // board count drops later.
    if (onBoard + collected >= required) less = false;
    const bool met = collected >= required;
    if (met) less = false;
    return met;
}

}  // namespace

bool GameScene::GetTarget12Win() {
    const int slot = SlotOf(12);
    if (slot < 0) return true;
    return PieceGoalWin(GetCandyTypeCount("CD"), iTargetNum[U(slot)], iTargetMaxCount[U(slot)], InitCDNumLess);
}

bool GameScene::GetTarget13Win() {
    const int slot = SlotOf(13);
    // A missing goal counts as met and leaves the refill flag alone.
    if (slot < 0) return true;
    // Both forms count as being on the board, although CheckTargetRemove12And13 collects a piece
    // only as "HP2".
    return PieceGoalWin(GetCandyTypeCount("HP1") + GetCandyTypeCount("HP2"), iTargetNum[U(slot)],
                        iTargetMaxCount[U(slot)], InitHPNumLess);
}

bool GameScene::GetTarget18Win() {
    const int slot = SlotOf(18);
    if (slot < 0) return true;
    // The three ring keys count alike on the board, while only "JZ01" is collected.
    return PieceGoalWin(GetCandyTypeCount("JZ01") + GetCandyTypeCount("JZ02") + GetCandyTypeCount("JZ03"),
                        iTargetNum[U(slot)], iTargetMaxCount[U(slot)], InitRingNumLess);
}

// Same sum as in GetTarget18Win, but it leaves InitRingNumLess untouched and says whether there
// are enough rings, not whether they have been collected.
bool GameScene::GetTarget18Enough() {
    const int slot = SlotOf(18);
    if (slot < 0) return true;
    const std::int32_t rings = GetCandyTypeCount("JZ01") + GetCandyTypeCount("JZ02") + GetCandyTypeCount("JZ03");
    return rings + iTargetNum[U(slot)] >= iTargetMaxCount[U(slot)] || iTargetNum[U(slot)] >= iTargetMaxCount[U(slot)];
}

// An untested code is fatal only in the first slot: goals 5, 14 are won by 5 alone, while 14, 5
// can never be won. An empty goal list gives true.
bool GameScene::GetGameWinByChange() {
    const auto codes = SlotCodes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        if (HasTest(code)) {
            if (!GetTargetWin(code)) return false;
        } else if (i == 0) {
            // A first goal nobody can count can never be met.
            return false;
        }
    }
    return true;
}

// nowNum is what remains, not what is done: a goal of 10 with 4 collected adds 10 to targetNum and
// 6 to nowNum.
void GameScene::GetAllTargetCount(std::int32_t& targetNum, std::int32_t& nowNum) {
    targetNum = nowNum = 0;
    const auto codes = SlotCodes();
    const std::int32_t cells = CandyManage::Instance().iCandyNum;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        const std::int32_t req = iTargetMaxCount[i], got = iTargetNum[i];
        switch (code) {
            // Goal 1 is measured against all cells here, not against the smaller requirement
            // stored at set-up.
            case 1: targetNum += cells; nowNum += cells - GetTarget1Count(); break;
            case 2: targetNum += req; nowNum += GetTarget2Count(); break;
            case 3: targetNum += req; nowNum += GetTarget3Count(); break;
            case 9: targetNum += req; nowNum += GetTarget9Count(); break;
            case 4: case 5: case 6: case 7: case 8: case 10: case 11: case 12: case 13: case 16:
                targetNum += req;
                nowNum += req - got;
                break;
            default: break;
        }
    }
}

// Icons still on their way to goal slots. Clock flights are not in it, since they have no slot.
std::int32_t GameScene::GetAllITargetMoveNum() const {
    std::int32_t n = 0;
    for (int i = 0; i < static_cast<int>(SlotCodes().size()); ++i) n += iTargetMoveNum[U(i)];
    return n;
}

std::int32_t GameScene::GetTarget7Num() const {
    const int slot = SlotOf(7);
    if (slot < 0) return 0;
    return iTargetMaxCount[U(slot)] - iTargetNum[U(slot)] - iTargetMoveNum[U(slot)];
}

// Works on reported pieces, so one whose icon is still flying is already subtracted.
std::int32_t GameScene::GetTarget8WinNum() const {
    const int slot = SlotOf(8);
    return slot < 0 ? 0 : iTargetMaxCount[U(slot)] - iTargetNum[U(slot)];
}

// Reads the numbers back from the panel, so they follow landed icons and can lag behind the win
// test. A missing text or one that is not a number counts as 0, which keeps one entry per slot.
std::vector<std::int32_t> GameScene::GoalsLeft() const {
    std::vector<std::int32_t> left;
    for (int i = 0; i < static_cast<int>(SlotCodes().size()); ++i) {
        auto* t = targetNum[U(i)].Get();
        left.push_back(t ? std::max(0, StringUtils::ParseInt(t->text()).value_or(0)) : 0);
    }
    return left;
}

// ---- refresh ------------------------------------------------------------------

void GameScene::UpTargetNum(std::int32_t num, int idx) {
    if (idx < 0 || idx >= kMaxSlots) return;
    auto* text = targetNum[U(idx)].Get();
    // More pieces can be reported than the goal needs, so the number is held at 0. The text keeps
    // that "0" after it is hidden, and GoalsLeft still reads it.
    levelui::SetText(text, std::to_string(std::max(0, num)));
    if (num > 0 || !text) return;
    text->gameObject()->SetActive(false);
    // The met mark stays for the rest of the level.
    auto* slot = text->transform()->parent();
    // The met mark is the slot's fourth child, hence the test for more than three before index 3
    // is used.
    if (slot && slot->childCount() > 3) slot->GetChild(3)->gameObject()->SetActive(true);
}

void GameScene::RefreshTarget(int code, bool isInit) {
    const int slot = SlotOf(code);
    if (slot < 0) return;
    const std::size_t s = U(slot);
    // Goal 1 has no flights and no use for the counters: the number shown is the cells still
    // uncovered, counted afresh on each refresh.
    if (code == 1) {
        const std::int32_t c = GetTarget1Count(), cells = CandyManage::Instance().iCandyNum;
        UpTargetNum(cells - c, slot);
        Pulse(targetNum[s].Get());
        Pulse(targetIcon[s].Get());
        if (!isInit) PlaySound(data::AudioKey::target_reach);
        if (c >= cells && !isWin && GetGameWinByChange()) GameWin();
        if (!isInit) CheckShowAdsRewardBtn();
        return;
    }
    if (!isInit) PlaySound(data::AudioKey::target_reach);
    const std::int32_t required = iTargetMaxCount[s];
    // With 10 required, 4 reported and 1 still flying, 3 have landed and the slot shows 7.
    std::int32_t landed = iTargetNum[s] - iTargetMoveNum[s];
    // Goals 2 and 3 do not raise iTargetNum, so the board supplies the count: 5 required, 2 left
    // and 1 flying means 2 landed and 3 shown. Goal 3 below works the same way.
    if (code == 2) landed = required - GetTarget2Count() - iTargetMoveNum[s];
    if (code == 3) landed = required - GetTarget3Count() - iTargetMoveNum[s];
    UpTargetNum(required - landed, slot);
    Pulse(targetNum[s].Get());
    Pulse(targetIcon[s].Get());
    const bool met = landed >= required;
    // The win waits for this goal's icons to land and for every goal's test to pass. isWin keeps
    // GameWin from being called again by icons that land later.
    if (met && !isWin && GetGameWinByChange()) GameWin();
    if (code == 4) {
        auto* board = GameManage::Instance();
        if (board) {
            // Asks for one more piece when the goal is open and none is left on the board; once
            // met, the request is withdrawn. With pieces still on the board and the goal open, the
            // value stays as it was.
            if (!met && GetTarget4Count() <= 0) board->iCreateTarget4Num = 1;
            if (met) board->iCreateTarget4Num = 0;
        }
    }
    if (!isInit) CheckShowAdsRewardBtn();
}

// ---- flights ------------------------------------------------------------------

struct GameScene::Flight {
    int code = 0;
    int slot = -1;  // -1: the clock's moves, to the move counter
    engine::Vec3 world{};  // where it starts, on the board
    // Row 8 adds no row time in FlightTime, so a style that leaves this alone flies by distance
    // only.
    int row = 8;
    bool rowTerm = true;
    engine::SpritePtr sprite;
    // World units added to the start height before it is projected to the screen.
    float offsetY = 0;
    engine::Vec2 startScale{0, 0};
    // (x scale, y scale, seconds), played one after the other from popAt.
    std::vector<engine::Vec3> pop;
    std::vector<engine::Vec2> wobble;  // (degrees, seconds)
    // Start of both pop and wobble, which run side by side. Shifting it means shifting moveDelay
    // and growDelay too, as RemoveTarget6 does.
    float popAt = 0;
    bool easeWobble = false;
    // Speed of the flight in world units per second; larger is faster.
    float k = 8;
    // Seconds from the start of the sequence, not from the end of the pop, so moveDelay has to
    // match the pop's total length if the icon is to leave just as the pop ends.
    float moveDelay = 0.5f, growDelay = 0.5f, flightScale = 2;
    engine::Ease moveEase = engine::Ease::OutQuad, growEase = engine::Ease::Linear;
    // (scale, seconds, start after moveDelay + T).
    std::vector<engine::Vec3> land;
    engine::Ease landEase = engine::Ease::Linear;
    std::string effect;
    bool trail = false;
};

// Row 2, distance 6 and k 10 give 6 * 0.02 + 6 / 10 = 0.72 seconds. Without the row term only the
// 0.6 remains.
float GameScene::FlightTime(int row, bool rowTerm, float distance, float k) {
    // Rows above the top row of a nine-row board add nothing rather than
    // taking time off: a flight never ends before it starts.
    const float rows = rowTerm ? static_cast<float>(std::max(0, 8 - std::clamp(row, -1000, 1000))) * 0.02f : 0.0f;
    // A distance that is not a finite number counts as 0, and so does the travel time when k is
    // not positive, so the tweens get a usable duration.
    const float d = std::isfinite(distance) ? std::max(0.0f, distance) : 0.0f;
    return rows + (k > 0 ? d / k : 0.0f);
}

int GameScene::FlightSortingOrder(float flightTime, float gameTime) {
    // Later landings draw above earlier ones; the order stays within what a
    // canvas keeps, however long the level has run.
    const double v = std::floor(static_cast<double>(flightTime) * 100.0 + static_cast<double>(gameTime)) + 100.0;
    // Orders run from 100 to 32767, the largest 16-bit value. A flight of 0.5 s begun at game time
    // 30 gets 50 + 30 + 100 = 180.
    if (!std::isfinite(v) || v < 100.0) return 100;
    return static_cast<int>(std::min(v, static_cast<double>(std::numeric_limits<std::int16_t>::max())));
}

void GameScene::Fly(const Flight& f) {
    // Slot -1 sends the icon to the moves counter. The parent decides where it lands, as the move
    // tween below ends at the parent's anchor origin; dest serves only to measure the distance.
    engine::GameObject* parent = f.slot >= 0 ? TargetMoveParent[U(f.slot)].Get() : moveParent.Get();
    engine::Component* dest = f.slot >= 0 ? static_cast<engine::Component*>(targetIcon[U(f.slot)].Get())
                                          : (moveParent ? moveParent->transform() : nullptr);
    // The arrival runs after the flight, when the scene may be gone, so the callback goes through
    // this reference and tests it.
    const engine::Ref<GameScene> self(this);
    const int code = f.code, slot = f.slot;
    const std::string effect = f.effect;
    auto arrive = [self, code, slot, effect] {
        if (auto* g = self.Get()) g->Landed(code, slot, effect);
    };
    engine::GameObject* icon = nullptr;
    // A failure to create the icon is logged and handled like a missing parent. Letting it escape
    // would leave iTargetMoveNum raised for good and the shown count stuck.
    try {
        icon = parent ? SceneObjectManager::CreateObject(kFlightTemplate, parent->transform()) : nullptr;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
    if (!icon) {
        // Without the icon the count still lands, so the goal can be met.
        arrive();
        return;
    }
    auto* t = icon->transform();
    auto* rect = icon->GetComponent<engine::RectTransform>();
    const engine::Vec3 from = f.world + engine::Vec3{0, f.offsetY, 0};
    // The panel is drawn over the screen: its world space is screen pixels,
    // the board's is world units. Distances are taken on the board's side.
    auto* cam = engine::Camera::main();
    t->SetLocalScale({f.startScale.x, f.startScale.y, 1});
    // With no camera the icon starts wherever its parent put it and the distance stays 0, so the
    // flight takes only the row time.
    if (cam) {
        const engine::Vec3 sp = cam->WorldToScreenPoint(from);
        t->SetPosition({sp.x, sp.y, 0});
    }
    if (auto* img = icon->GetComponent<engine::Image>()) {
        img->SetSprite(f.sprite);
        img->SetNativeSize();
    }
    float distance = 0;
    if (cam && dest) {
        // The slot's screen position is brought into the board's world, so the distance and k
        // share one unit. Depth is left out of the measure.
        const engine::Vec3 to = cam->ScreenToWorldPoint(WorldOf(dest));
        distance = std::hypot(to.x - from.x, to.y - from.y);
    }
    const float T = FlightTime(f.row, f.rowTerm, distance, f.k);
    if (auto* canvas = icon->GetComponent<engine::Canvas>())
        canvas->SetSortingOrder(FlightSortingOrder(T, engine::Time::time()));
    if (f.trail) {
        if (auto* fx = engine::Instantiate("FXPre/UI/Collect/collect_jam_tuowei", t)) fx->transform()->SetLocalScale({1, 1, 0});
    }

    auto seq = engine::Tweens::Sequence(icon);
    float at = f.popAt;
    // Each step starts where the one before ends. The squash style's steps start at 0, 0.1, 0.3
    // and 0.45 and finish at 0.6, just as its move begins.
    for (const auto& p : f.pop) {
        seq.Insert(at, engine::Tweens::Scale(t, engine::Vec3{p.x, p.y, 1}, p.z).SetEase(engine::Ease::OutQuad));
        at += p.z;
    }
    // Back to the same start, so the rotation runs alongside the scaling rather than after it.
    at = f.popAt;
    for (const auto& w : f.wobble) {
        seq.Insert(at, engine::Tweens::LocalRotate(t, {0, 0, w.x}, w.y)
                           .SetEase(f.easeWobble ? engine::Ease::OutQuad : engine::Ease::Linear));
        at += w.y;
    }
    if (rect) seq.Insert(f.moveDelay, engine::Tweens::AnchorPos(rect, {0, 0}, T).SetEase(f.moveEase));
    // Scaling takes the same T as the move, so with equal delays the icon reaches its flight size
    // on arrival.
    seq.Insert(f.growDelay, engine::Tweens::Scale(t, f.flightScale, T).SetEase(f.growEase));
    // The icon is removed after the last landing step, not on reaching the slot. For the squash
    // style that is 0.35 s later: its second step starts 0.2 after arrival and lasts 0.15.
    float end = f.moveDelay + T;
    for (const auto& l : f.land) {
        const float start = f.moveDelay + T + l.z;
        seq.Insert(start, engine::Tweens::Scale(t, l.x, l.y).SetEase(f.landEase));
        end = std::max(end, start + l.y);
    }
    // The icon might be destroyed by something else before the callback, so it is held by
    // reference and tested. The arrival is counted either way.
    const engine::Ref<engine::GameObject> iconRef(icon);
    seq.InsertCallback(end, [arrive, iconRef] {
        if (auto* go = iconRef.Get()) engine::Destroy(go);
        arrive();
    });
}

void GameScene::Landed(int code, int slot, const std::string& effect) {
    if (slot < 0) {
        // A clock is worth three moves, granted only when its icon arrives.
        AddMove(3);
        return;
    }
    // Lowered before the refresh, because RefreshTarget subtracts the icons in flight; the other
    // way round this landing would not show. The floor of 0 keeps a stray landing from making the
    // count negative.
    iTargetMoveNum[U(slot)] = std::max(0, iTargetMoveNum[U(slot)] - 1);
    RefreshTarget(code, false);
    Collected(effect, slot);
}

// ---- flight styles --------------------------------------------------------------

namespace {

using Flight = GameScene::Flight;

// The squash style of the collectibles and the clock: a flat start, a
// squash-and-stretch pop, and a last bounce to nothing on the slot.
Flight Squash(float wobbleBase) {
    // wobbleBase is the angle the icon swings around: 0 swings between +15 and -15 degrees, while
    // -90 goes through -75, -105, -80 and -100.
    Flight f;
    f.startScale = {1, 0.1f};
    f.pop = {{2, 3, 0.1f}, {0.8f, 0.8f, 0.2f}, {1.5f, 1.5f, 0.15f}, {0.7f, 0.7f, 0.15f}};
    f.wobble = {{wobbleBase + 15, 0.1f}, {wobbleBase - 15, 0.2f}, {wobbleBase + 10, 0.15f}, {wobbleBase - 10, 0.15f}};
    f.easeWobble = true;
    f.k = 10;
    f.moveDelay = f.growDelay = 0.6f;
    f.flightScale = 1;
    f.moveEase = engine::Ease::InOutQuad;
    f.growEase = engine::Ease::OutQuad;
    // The icon swells to 1.5 on arrival and then shrinks to nothing, so its removal is not seen as
    // a jump.
    f.land = {{1.5f, 0.2f, 0}, {0, 0.15f, 0.2f}};
    f.landEase = engine::Ease::OutQuad;
    return f;
}

// The grow style as goal 5 has it; goals 6, 7, 10, 11 and 21-26 vary it.
Flight Grow(float k, bool rowTerm) {
    Flight f;
    // Pop and wobble both last 0.5 s, which equals moveDelay. Callers that replace them have to
    // adjust the delays as well.
    f.pop = {{3, 3, 0.2f}, {1, 1, 0.2f}, {1.2f, 1.2f, 0.1f}};
    f.wobble = {{15, 0.2f}, {-15, 0.2f}, {0, 0.1f}};
    f.k = k;
    f.rowTerm = rowTerm;
    f.moveDelay = f.growDelay = 0.5f;
    f.flightScale = 2;
    f.land = {{1, 0.2f, 0}};
    f.effect = "collect_bear";
    return f;
}

}  // namespace

// ---- what the board reports -------------------------------------------------------

void GameScene::RemoveTarget2(int row, int /*col*/, Collect* obj) {
    const int slot = SlotOf(2);
    if (slot < 0 || !obj) return;
    // Only the flight is counted. Goal 2 takes its progress from the collectibles still on the
    // board, so raising iTargetNum would serve no purpose here.
    ++iTargetMoveNum[U(slot)];
    PlaySound(data::AudioKey::obj_animal_out);
    auto* collect = dynamic_cast<CollectObj*>(obj);
    // A CollectObj with a nonzero GetPosType swings around -90 degrees; other collectibles swing
    // around 0.
    Flight f = Squash(collect && collect->GetPosType(false) != 0 ? -90.0f : 0.0f);
    f.code = 2;
    f.slot = slot;
    f.world = obj->transform()->position();
    f.row = row;
    f.sprite = obj->sprite ? obj->sprite->sprite() : nullptr;
    f.effect = "collect_glow";
    Fly(f);
}

void GameScene::RemoveTarget3(int row, int /*col*/, Candy* candy) {
    const int slot = SlotOf(3);
    if (slot < 0 || !candy) return;
    // As with goal 2, iTargetNum is left alone because the board's own count tells the progress.
    ++iTargetMoveNum[U(slot)];
    PlaySound(data::AudioKey::obj_cherry_out);
    Flight f;
    f.code = 3;
    f.slot = slot;
    f.world = candy->transform()->position();
    f.row = row;
    f.sprite = PieceSprite(candy->key);
    // The steps add up to 0.7 s, the same as the delays set below.
    f.pop = {{2.5f, 3, 0.2f}, {1, 1, 0.3f}, {1.5f, 1.5f, 0.2f}};
    f.wobble = {{15, 0.2f}, {-15, 0.3f}, {0, 0.2f}};
    f.k = 9;
    f.moveDelay = f.growDelay = 0.7f;
    f.land = {{1, 0.1f, 0}};
    f.effect = "collect_jelly";
    Fly(f);
}

void GameScene::CheckRemoveTarget4(Candy* candy) {
    const int slot = SlotOf(4);
    auto* board = GameManage::Instance();
    const auto& level = LevelManage::Instance();
    // The piece counts only once its row index is below iDownCollectIndex; until then the call
    // does nothing and can be repeated as the piece moves.
    if (slot < 0 || !candy || !board || candy->key != GoalKey(4) || candy->row >= level.iDownCollectIndex) return;
    if (auto* fx = EffectManage::Instance()) fx->PlayJamLianyi(level.iDownCollectIndex - 1, candy->col);
    ++iTargetMoveNum[U(slot)];
    ++iTargetNum[U(slot)];
    // Stays true while more pieces of this goal are still needed, judged with this one already
    // counted.
    board->bCheckCreateTarget = iTargetNum[U(slot)] < iTargetMaxCount[U(slot)];
    // Position, key and cell are copied now because the piece is sent off for removal below, while
    // the flight starts 0.7 s later.
    const engine::Vec3 world = candy->transform()->position();
    const std::string key = candy->key;
    const int row = candy->row, col = candy->col;
    const engine::Ref<GameScene> self(this);
    engine::Tweens::Sequence(this).InsertCallback(0.7f, [self, world, key, row, col] {
        auto* g = self.Get();
        if (!g) return;
        if (auto* fx = EffectManage::Instance()) fx->PlayJamBaodian(row, col);
        g->FlyTarget4(key, world, row);
    });
    // Shrinks the picture to nothing almost at once, so the piece is not seen on the board while
    // its icon waits to fly.
    if (auto* s = candy->candySprite.Get()) engine::Tweens::Scale(s->transform(), 0.0f, 0.01f);
    candy->SetState(CandyState::WaitRemove, false);
    candy->WaitRemove(true, candy->candyType, 0.5f, false);
}

// Second half of goal 4: the piece was counted when it was reported, so this only starts the icon
// and changes no counter.
void GameScene::FlyTarget4(const std::string& key, engine::Vec3 world, int row) {
    const int slot = SlotOf(4);
    if (slot < 0) return;
    Flight f;
    f.code = 4;
    f.slot = slot;
    f.world = world;
    f.row = row;
    // Goal 4 pieces fly by distance alone, at 12 units per second.
    f.rowTerm = false;
    f.sprite = PieceSprite(key);
    f.pop = {{3, 3, 0.3f}, {1.1f, 1.1f, 0.3f}, {1.3f, 1.3f, 0.2f}};
    f.wobble = {{30, 0.3f}, {-15, 0.3f}, {0, 0.2f}};
    f.k = 12;
    f.moveDelay = f.growDelay = 0.8f;
    f.flightScale = 1.8f;
    // A quick swell to 2.3 on impact, then back to 1 before the icon goes.
    f.land = {{2.3f, 0.05f, 0}, {1, 0.1f, 0.05f}};
    f.effect = "collect_jam";
    f.trail = true;
    Fly(f);
}

void GameScene::CheckRemoveTarget5(Candy* candy) {
    const int slot = SlotOf(5);
    // Reports past the required number are still counted and flown; UpTargetNum keeps the number
    // shown at 0.
    if (slot < 0 || !candy || candy->key != GoalKey(5)) return;
    ++iTargetMoveNum[U(slot)];
    ++iTargetNum[U(slot)];
    PlaySound(data::AudioKey::obj_animal_out);
    Flight f = Grow(10, true);
    f.code = 5;
    f.slot = slot;
    f.world = candy->transform()->position();
    f.row = candy->row;
    f.sprite = PieceSprite(candy->key);
    Fly(f);
}

void GameScene::RemoveTarget6(engine::GameObject* strawberry) {
    const int slot = SlotOf(6);
    if (!strawberry) return;
    // Even without goal 6 the object is consumed here, so it does not stay behind on the board.
    if (slot < 0) {
        engine::Destroy(strawberry);
        return;
    }
    ++iTargetMoveNum[U(slot)];
    ++iTargetNum[U(slot)];
    PlaySound(data::AudioKey::obj_cherry_out);
    std::string name;
    // The sprite's name is read before the object is destroyed; it alone decides between the two
    // flight pictures.
    if (auto* r = strawberry->GetComponent<engine::SpriteRenderer>(); r && r->sprite()) name = r->sprite()->name();
    const bool early = StringUtils::Contains(name, "11") || StringUtils::Contains(name, "12") ||
                       StringUtils::Contains(name, "17") || StringUtils::Contains(name, "18");
    // Strawberries freed together pop in two waves rather than all at once.
    const float now = engine::Time::realtimeSinceStartup();
    // A strawberry less than 0.1 s after the previous one pops 0.2 s later. The comparison is with
    // the last call, so in a quick burst the first goes at once and the rest follow together. Real
    // time is used, so game speed has no influence.
    const float e = now - lastFlyTarget6Time < 0.1f ? 0.2f : 0.0f;
    lastFlyTarget6Time = now;
    Flight f = Grow(8, false);
    f.code = 6;
    f.slot = slot;
    f.world = strawberry->transform()->position();
    f.sprite = engine::Sprite::Load(std::string(kPieceSprites) + (early ? "strawberry_3" : "strawberry_4"));
    f.popAt = e;
    f.moveDelay = f.growDelay = e + 0.5f;
    // Fly needs nothing from the object any more: position and sprite are already in f.
    engine::Destroy(strawberry);
    Fly(f);
}

void GameScene::CheckRemoveTarget7(Candy* candy) {
    // Played before the checks, so the sound is heard even in a level without goal 7.
    PlaySound(data::AudioKey::obj_fish_out);
    const int slot = SlotOf(7);
    if (slot < 0 || !candy) return;
    // No key is compared here, so the caller must pass only pieces that belong to goal 7.
    ++iTargetMoveNum[U(slot)];
    ++iTargetNum[U(slot)];
    Flight f = Grow(8, true);
    f.code = 7;
    f.slot = slot;
    f.world = candy->transform()->position();
    f.row = candy->row;
    f.sprite = PieceSprite(candy->key);
    Fly(f);
}

void GameScene::CheckRemoveTarget8(Candy* candy) {
    const int slot = SlotOf(8);
    // Unlike goals 5 and 7, this one stops at the requirement: further pieces are neither counted
    // nor flown.
    if (slot < 0 || !candy || iTargetNum[U(slot)] >= iTargetMaxCount[U(slot)]) return;
    ++iTargetMoveNum[U(slot)];
    ++iTargetNum[U(slot)];
    PlaySound(data::AudioKey::obj_bread_out, true);
    Flight f = Grow(8, true);
    f.code = 8;
    f.slot = slot;
    f.world = candy->transform()->position();
    f.row = candy->row;
    f.offsetY = 0.9f;
    f.sprite = PieceSprite(candy->key);
    // The icon starts at scale 0, so the first step is a 0.4 s wait before it appears. With it the
    // pop lasts 0.9 s, the value of moveDelay.
    f.pop = {{0, 0, 0.4f}, {3, 3, 0.2f}, {1, 1, 0.2f}, {1.2f, 1.2f, 0.1f}};
    f.wobble = {{15, 0.4f}, {15, 0.2f}, {-15, 0.2f}, {0, 0.1f}};
    f.moveDelay = 0.9f;
    f.growDelay = 0.5f;
    Fly(f);
}

void GameScene::CheckRemoveTarget9(Down* down) {
    const int slot = SlotOf(9);
    auto* board = GameManage::Instance();
    if (slot < 0 || !down || down->key != GoalKey(9)) return;
    // No icon flies for goal 9, so iTargetMoveNum stays untouched and the slot can be refreshed
    // right away.
    ++iTargetNum[U(slot)];
    if (board) board->ppcleard = true;
    RefreshTarget(9, false);
}

void GameScene::CheckRemoveTarget10(Candy* candy) {
    PlaySound(data::AudioKey::obj_fish_out);
    const int slot = SlotOf(10);
    // The key is not checked, so choosing the right pieces is up to the caller.
    if (slot < 0 || !candy) return;
    ++iTargetMoveNum[U(slot)];
    ++iTargetNum[U(slot)];
    Flight f = Grow(8, true);
    f.code = 10;
    f.slot = slot;
    f.world = candy->transform()->position();
    f.row = candy->row;
    f.sprite = PieceSprite(candy->key);
    Fly(f);
}

void GameScene::CheckRemoveTarget11(Candy* candy) { CheckRemoveCandyTarget(11, candy); }

void GameScene::CheckRemoveCandyTarget(int type, Candy* candy) {
    const int slot = SlotOf(type);
    if (slot < 0 || !candy || (type != 11 && !IsColourCode(type))) return;
    // Skipped are goals already met, other colours, pieces that carry a skill and pieces already
    // taken. The last test stops one piece from being counted twice if it is reported again.
    if (GetTargetWin(type) || candy->key != GoalKey(type) || candy->nowSkillType != SkillType::None || candy->unCollect)
        return;
    candy->unCollect = true;
    ++iTargetMoveNum[U(slot)];
    ++iTargetNum[U(slot)];
    PlaySound(data::AudioKey::obj_fish_out);
    Flight f = Grow(8, true);
    f.code = type;
    f.slot = slot;
    f.world = candy->transform()->position();
    f.row = candy->row;
    f.offsetY = 0.19f;
    // Shows the goal's colour picture, looked up by its letter, rather than the piece's own key
    // art.
    f.sprite = CandySpriteOf(GoalKey(type));
    Fly(f);
}

// Goals are tried in the order 12, 13, 18, and a piece is given to one at most. unCollect marks it
// as taken before any delay starts, so a second report within that time is ignored.
void GameScene::CheckTargetRemove12And13(Candy* candy) {
    if (!candy || candy->unCollect) return;
    if (SlotOf(12) >= 0 && candy->key == GoalKey(12)) {
        PlaySound(data::AudioKey::colorEgg);
        // A piece of a met goal 12 is not looked at for 13 and 18 either.
        if (GetTarget12Win()) return;
        candy->unCollect = true;
        StartRoutine(DelayRemove12Or13(1));
        return;
    }
    // Only the "HP2" form is collected; a piece still keyed "HP1" passes through uncounted.
    if (SlotOf(13) >= 0 && candy->key == "HP2") {
        if (GetTarget13Win()) return;
        candy->unCollect = true;
        StartRoutine(DelayRemove12Or13(2));
        return;
    }
    // Rings are counted at once, while goals 12 and 13 wait 0.3 s in a routine.
    if (SlotOf(18) >= 0 && candy->key == "JZ01" && !GetTarget18Win()) {
        candy->unCollect = true;
        CheckRemoveTarget18();
    }
}

engine::Routine GameScene::DelayRemove12Or13(int type) {
    // During the wait the piece is marked but not yet counted, so several can be pending for the
    // last open place. That is why the goal is tested again when the count is made.
    co_await engine::WaitForSeconds{0.3f};
    if (type == 1) CheckRemoveTarget12();
    else if (type == 2) CheckRemoveTarget13();
    else CheckRemoveTarget18();
}

namespace {

// Goals counted at once, without an icon: the slot is refreshed and the
// collect effect plays on it.
template <class Scene>
void CountAtOnce(Scene& g, int code, bool skipWhenMet) {
    const int slot = g.SlotOf(code);
    if (slot < 0) return;
    // Drops pieces that were pending when the goal was met, so the count does not run past the
    // requirement.
    if (skipWhenMet && g.GetTargetWin(code)) return;
    // Nothing is added to iTargetMoveNum, so the refresh treats the piece as landed and can win
    // the level in this very call.
    ++g.iTargetNum[U(slot)];
    g.RefreshTarget(code, false);
    Collected("collect_bear", slot);
}

}  // namespace

void GameScene::CheckRemoveTarget12() { CountAtOnce(*this, 12, true); }
void GameScene::CheckRemoveTarget13() { CountAtOnce(*this, 13, true); }
void GameScene::CheckRemoveTarget18() { CountAtOnce(*this, 18, true); }
void GameScene::CheckRemoveTarget16() { CountAtOnce(*this, 16, false); }
void GameScene::CheckRemoveTarget19() { CountAtOnce(*this, 19, false); }
void GameScene::CheckRemoveTarget20() { CountAtOnce(*this, 20, false); }

// The clock's flight carries slot -1, which makes Fly aim at the moves counter and Landed add
// moves instead of touching a goal. No move is added before the icon arrives.
void GameScene::FlyMoveToMoveTable(engine::GameObject* source, int row, int clockColor) {
    PlaySound(data::AudioKey::obj_animal_out);
    Flight f = Squash(0);
    f.code = 0;
    f.slot = -1;
    // A missing source does not cancel the flight: it starts from the world origin and the moves
    // are still granted.
    f.world = source ? source->transform()->position() : engine::Vec3{};
    f.row = row;
    f.sprite = engine::Sprite::Load("Icon/clock-" + std::to_string(clockColor));
    Fly(f);
}
