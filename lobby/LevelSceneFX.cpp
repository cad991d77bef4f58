/*
 * Shows rewards as pictures flying across the lobby: coins, booster icons, stars, a ticket, a
 * daily-task or kitchen icon, a chest key and a life. A public call credits the reward where that
 * is its job, then starts a routine that spawns a prefab, moves it with tweens and ends in a
 * landing callback, which updates the counter or button and plays the sound. Routines keep objects
 * in Refs and test them again after a wait, because an object can be destroyed meanwhile; landing
 * callbacks look the singletons up anew for the same reason. Distances are written in lobby units
 * and multiplied by Unit(). Overlapping flights share one input mask through the hold count of
 * LobbyMask.
 */
#include "lobby/LevelSceneFX.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/GlobalEvent.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "level/DailyTaskFly.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneEvent.h"
#include "lobby/LobbyHooks.h"
#include "lobby/LobbyServices.h"

namespace {

using engine::Ease;
using engine::Vec2;
using engine::Vec3;
namespace T = engine::Tweens;

constexpr const char* kCoin = "FXPre/UI/fx_coin_rotation/fx_coin_rotation";
constexpr const char* kCoinBurst = "FXPre/UI/fx_ui_coin_boomlizi/fx_ui_coin_boomlizi";
constexpr const char* kGiveProps = "LevelScene/GiveProps";
constexpr const char* kGivePropsUI = "LevelScene/GivePropsUI2";
constexpr const char* kIconFlash = "FXPre/UI/fx_icon_reward_daoju_light/fx_icon_reward_daoju_light";
constexpr const char* kIconBurstUI = "FXPre/UI/fx_icon_chuangguan_anniu_lizi/fx_icon_chuangguan_anniu_lizi_ui";
constexpr const char* kStar = "LevelScene/LevelStar";
constexpr const char* kStarBlur = "LevelScene/star_icon_blur";
constexpr const char* kStarPicture = "LevelScene/star_icon_1";
constexpr const char* kTicket = "LevelScene/Ticket";
constexpr const char* kTicketPicture = "LevelScene/star_icon_2a";
constexpr const char* kTaskFly = "UI/DailyTaskWindow/DailyTaskFly";
constexpr const char* kKey = "FXPre/UI/fx_ui_yaoshi/fx_ui_yaoshi";
constexpr const char* kChestBurst = "FXPre/UI/fx_ui_xianshibaoxiang_boomlizi/fx_ui_xianshibaoxiang_boomlizi";
constexpr const char* kLife = "FXPre/UI/fx_ui_tili/fx_ui_tili";
constexpr const char* kLifeBurst = "FXPre/UI/fx_ui_tili_boomlizi/fx_ui_tili_boomlizi";
// Seconds a landing burst or icon flash exists before Effect's delayed Destroy removes it.
constexpr float kBurstLife = 1.2f;
// Reference pixels of the lobby's canvas in one lobby unit.
constexpr float kPixelsPerUnit = 100;

void Sound(data::AudioKey key, bool now = true) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name), now);
}

// Accepts null and objects without an Image and then does nothing, so delayed callbacks can pass
// Ref::Get() without a check of their own.
void SetPicture(engine::GameObject* go, const std::string& sprite, bool nativeSize = false) {
    if (auto* image = go ? go->GetComponentInChildren<engine::Image>(true) : nullptr) {
        image->SetSprite(sprite);
        if (nativeSize) image->SetNativeSize();
    }
}

void SetAlpha(engine::GameObject* go, float a) {
    if (auto* image = go ? go->GetComponentInChildren<engine::Image>(true) : nullptr) {
        // The colour is read first so that only the alpha changes and the prefab's tint stays.
        auto c = image->color();
        c.a = a;
        image->SetColor(c);
    }
}

// Null is accepted because the coin flights call this from a timer that can fire after the coin
// has been destroyed.
void SetSpeed(engine::GameObject* go, float speed) {
    if (auto* sk = go ? go->GetComponentInChildren<engine::SkeletonBehaviour>(true) : nullptr) sk->state().SetTimeScale(speed);
}

// The number a counter shows; a counter that holds no number counts from 0.
std::int32_t Shown(engine::Text* text) {
    if (!text) return 0;
    return StringUtils::ParseInt(StringUtils::Trim(text->text())).value_or(0);
}

// A landing coin counts on, never past the stored gold (a paid coin never
// below it): a coin that lands after the counter was written anew by the
// gold event must not show gold the player does not have.
void AddShown(engine::Text* text, std::int32_t add) {
    if (!text) return;
    // The sum is made in 64 bits, so a large counter plus a large share cannot overflow. With 500
    // stored and 480 shown, a coin of 30 gives 510 and is cut to 500; when paying, with 300 stored
    // and 320 shown, a coin of -30 gives 290 and is raised to 300.
    const std::int64_t stored = UserData::Instance().GetUserGold();
    std::int64_t shown = static_cast<std::int64_t>(Shown(text)) + add;
    shown = add >= 0 ? std::min(shown, stored) : std::max(shown, stored);
    levelui::SetText(text, std::to_string(shown));
}

float Dist(Vec3 a, Vec3 b) { return Vec3::Distance(a, b); }

// The coin counts: at least five coins, more for more gold, one for a
// single coin.
LevelSceneFX::CoinShares Shares(std::int32_t gold, std::int32_t smallDiv, std::int32_t bigDiv) {
    LevelSceneFX::CoinShares c;
    // Nothing is divided for zero or negative gold; past this line the count is at least 1, which
    // keeps the division below valid.
    if (gold <= 0) return c;
    if (gold == 1) c.count = 1;
    else if (gold <= 1999) c.count = std::max(5, std::min(15, gold / smallDiv));
    else c.count = std::max(5, std::min(20, gold / bigDiv));
    // The last coin takes the rounding remainder, so the shares add up to the gold exactly. For 23
    // gold with smallDiv 10, 23 / 10 = 2 is raised to 5 coins: four of 4 and a last one of 7. For
    // 3 gold the share is 0 and the last coin brings all 3.
    c.share = gold / c.count;
    c.last = gold - (c.count - 1) * c.share;
    return c;
}

}  // namespace

// The values of one pop-hover-dive flight (positions in lobby units from the
// start object).
struct LevelSceneFX::PopHoverDive {
    data::AudioKey sound;
    const char* object;
    // As Fly uses them: s is the scale at the start; P, S1 and A1 the time, scale and angle of the
    // pop; S2 and S3 the two settling scales, each taking Q seconds; W the pause after them; hx, H
    // and A2 the sideways offset, time and angle of the hover; k the dive's speed in lobby units a
    // second; S4 and A3 the scale and angle reached in the dive.
    float s, P, S1, A1, S2, S3, Q, W, hx, H, A2, k, S4, A3;
};

// Keeps only the paths. Awake turns them into objects, so the properties have to be loaded before
// it runs.
void LevelSceneFX::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    fxPath_ = levelui::PathProp(p, "fxParent");
    playPath_ = levelui::PathProp(p, "playBtn");
    goldPath_ = levelui::PathProp(p, "goldTrs");
    ticketPath_ = levelui::PathProp(p, "ticketTrs");
    lifePath_ = levelui::PathProp(p, "lifeTrs");
    starPath_ = levelui::PathProp(p, "starBox");
    objTicketPath_ = levelui::PathProp(p, "objTicket");
    dailyPath_ = levelui::PathProp(p, "dailyTaskBtn");
    kitchenPath_ = levelui::PathProp(p, "myKitchenObj");
}

namespace {
bool s_countsRegistered = false;
// The counts in flight go with the game when it is torn down.
void RegisterCountsTeardown() {
    // One teardown callback is enough however many lobbies are entered. The callback clears the
    // flag itself, so the first Awake after a teardown registers again.
    if (s_countsRegistered) return;
    s_countsRegistered = true;
    engine::RegisterTeardown([] {
        LevelSceneFX::iFlyTicket = 0;
        LevelSceneFX::iFlyLife = 0;
        LobbyMask::Reset();
        s_countsRegistered = false;
    });
}
}  // namespace

void LevelSceneFX::Awake() {
    s_instance.Set(this);
    RegisterCountsTeardown();
    // Flights and holds of an earlier lobby ended with it. The tickets in
    // flight are the lobby controller's to take from the level.
    iFlyLife = 0;
    LobbyMask::Reset();
    engine::GameObject* self = gameObject();
    // An empty path gives a null Ref instead of a lookup. Flights that find their start or target
    // null skip the movement and go straight to their landing step.
    const auto ref = [self](const std::string& path) {
        return engine::Ref<engine::GameObject>(path.empty() ? nullptr : levelui::Resolve(self, path));
    };
    fxParent = ref(fxPath_);
    playBtn = ref(playPath_);
    goldTrs = ref(goldPath_);
    ticketTrs = ref(ticketPath_);
    lifeTrs = ref(lifePath_);
    starBox = ref(starPath_);
    objTicket = ref(objTicketPath_);
    dailyTaskBtn = ref(dailyPath_);
    myKitchenObj = ref(kitchenPath_);
}

// Release may find another window on top of the mask and leave it open, so the check is repeated
// each frame until the mask can be closed.
void LevelSceneFX::Update() { LobbyMask::Check(); }

// World distance of one lobby unit. It follows the effect layer's world scale, so flights keep
// their proportions on a scaled canvas: at a scale of 0.5 a unit is 50, and an offset of 0.6 units
// is 30. Speeds are the reverse: a world distance divided by this value gives lobby units.
float LevelSceneFX::Unit() const {
    const engine::GameObject* layer = fxParent ? fxParent.Get() : gameObject();
    const float scale = layer->transform()->lossyScale().x;
    // A scale of zero or less counts as 1, because callers divide by the result.
    return kPixelsPerUnit * (scale > 0 ? scale : 1.0f);
}

Vec3 LevelSceneFX::Centre() const {
    const engine::GameObject* layer = fxParent ? fxParent.Get() : gameObject();
    return layer->transform()->position();
}

// Without a parent the object goes under the effect layer, and without that under this component.
// The result can be null, and each flight handles that by landing at once.
engine::GameObject* LevelSceneFX::Spawn(const char* path, engine::GameObject* parent) {
    engine::GameObject* under = parent ? parent : fxParent.Get();
    return engine::Instantiate(path, under ? under->transform() : gameObject()->transform());
}

engine::GameObject* LevelSceneFX::Effect(const char* path, engine::GameObject* parent, float life) {
    // Unlike Spawn there is no fallback parent: an effect belongs on its target, and without a
    // target it is left out.
    if (!parent) return nullptr;
    engine::GameObject* fx = engine::Instantiate(path, parent->transform());
    if (!fx) return nullptr;
    fx->transform()->SetLocalPosition({0, 0, 0});
    fx->transform()->SetLocalScale({1, 1, 1});
    engine::Destroy(fx, life);
    return fx;
}

// ---- coins ---------------------------------------------------------------------------------

LevelSceneFX::CoinShares LevelSceneFX::CoinsFor(std::int32_t gold) { return Shares(gold, 10, 400); }
// The smaller divisors give more coins for the same amount than CoinsFor: 100 gold is 10 coins
// there, but 100 / 5 = 20, cut to 15, here.
LevelSceneFX::CoinShares LevelSceneFX::PlotCoinsFor(std::int32_t gold) { return Shares(gold, 5, 200); }

// The gold is stored before the coins leave; the flight only moves the shown number. A game closed
// during the animation therefore has the gold already in the user data.
void LevelSceneFX::AddGold(std::int32_t gold, bool addGold, bool openRateUs) {
    auto& user = UserData::Instance();
    if (addGold) {
        user.AddUserGold(gold);
    } else {
        // Quietly, but under the same cap as every other credit, which never
        // takes away bought gold above it.
        const std::int64_t have = user.GetUserGold();
        const std::int64_t sum = have + gold;
        // If the player already has more than the cap, the clipped sum is smaller than what they
        // have and the outer max keeps their amount. A negative amount skips the cap.
        const std::int64_t capped = gold > 0 ? std::max(have, std::min<std::int64_t>(sum, UserData::c_maxGold)) : sum;
        // The lower bound stops a deduction at zero, and the upper one makes the cast to 32 bits
        // lossless.
        user.SetUserGold(static_cast<std::int32_t>(std::clamp<std::int64_t>(capped, 0, INT32_MAX)));
    }
    CoinFlight(playBtn.Get(), goldTrs.Get(), CoinsFor(gold), openRateUs);
}

// Only the animation. The gold has to be stored already, since a landing coin counts no higher
// than the stored amount and the counter would otherwise stand still.
void LevelSceneFX::AddGold2(std::int32_t gold, bool openRateUs) {
    CoinFlight(playBtn.Get(), goldTrs.Get(), CoinsFor(gold), openRateUs);
}

void LevelSceneFX::CoinFlight(engine::GameObject* btn, engine::GameObject* end, const CoinShares& coins,
                              bool openRateUs) {
    // This one hold is given back by the CloseMaskWindow routine started below, after a fixed 1.5
    // seconds, not by the coins. With 20 coins the last one leaves at 1.6 seconds, so the mask can
    // be gone while coins still fly.
    LobbyMask::Hold();
    static constexpr float kX[] = {-0.4f, -0.25f, -0.1f, 0, 0.1f, 0.25f, 0.4f};
    static constexpr float kY[] = {-0.1f, -0.06f, -0.02f};
    for (std::int32_t i = 0; i < coins.count; ++i) {
        Vec2 offset{kX[engine::LooksRandom::Range(0, 7)], kY[engine::LooksRandom::Range(0, 3)]};
        // The difference of two equal draws is centred on zero, so it blurs the fixed grid of
        // start places without shifting the group to one side.
        offset.x += engine::LooksRandom::Range(0, 5) / 100.0f - engine::LooksRandom::Range(0, 5) / 100.0f;
        offset.y += engine::LooksRandom::Range(0, 2) / 100.0f - engine::LooksRandom::Range(0, 2) / 100.0f;
        const std::int32_t add = i == coins.count - 1 ? coins.last : coins.share;
        StartRoutine(OneCoin(i, coins.count, add, engine::Ref<engine::GameObject>(btn),
                             engine::Ref<engine::GameObject>(end), offset));
    }
    StartRoutine(CloseMaskWindow(openRateUs));
    // The stored total, once every coin has had its time to land.
    Timer::DelayCallBack(static_cast<float>(coins.count) * 0.08f + 2.95f,
                         [] { GlobalEvent::DispatchEvent(GameEventEnum::GoldChange); });
}

// Flies coin i of n and adds its share to the counter on landing. The coin appears above the
// button, sinks a little while growing, then speeds up towards the target. The objects come as
// Refs because the routine starts with a wait and either may be gone afterwards.
engine::Routine LevelSceneFX::OneCoin(std::int32_t i, std::int32_t n, std::int32_t add,
                                      engine::Ref<engine::GameObject> btn, engine::Ref<engine::GameObject> end,
                                      Vec2 offset) {
    co_await engine::WaitForSeconds{static_cast<float>(i + 1) * 0.08f};
    Sound(data::AudioKey::ui_coin_out);
    // Holds only the amount, not the component, because it can run from a tween after this lobby
    // has gone. The share is still counted when there is no coin object to destroy.
    const auto land = [add](engine::GameObject* coin) {
        LevelSceneFX* fx = LevelSceneFX::Instance();
        if (fx) {
            if (engine::GameObject* target = fx->goldTrs.Get()) {
                if (engine::Transform* up = target->transform()->parent()) PlayScale(up);
                fx->Effect(kCoinBurst, target, kBurstLife);
            }
        }
        if (LevelScene* lobby = LevelScene::Instance()) AddShown(lobby->Top_GoldText.Get(), add);
        if (coin) engine::Destroy(coin);
        Sound(data::AudioKey::ui_coin_reward);
    };
    engine::GameObject* coin = Spawn(kCoin, nullptr);
    // Without a coin, start or target the share is counted right away, so the counter still
    // reaches its full value.
    if (!coin || !btn || !end) {
        land(coin);
        co_return;
    }
    const float u = Unit();
    const Vec3 from = btn->transform()->position();
    // Horizontally the coins gather around the middle of the layer, vertically 1.8 units above the
    // button, whatever the button's own x is.
    const Vec3 p0{Centre().x + offset.x * u, from.y + (1.8f + offset.y) * u, from.z};
    const Vec3 p1 = p0 - Vec3{0, 0.6f * u, 0};
    const Vec3 p2 = end->transform()->position();
    engine::Transform* t = coin->transform();
    t->SetPosition(p0);
    t->SetLocalScale({0, 0, 0});
    SetAlpha(coin, 0);
    SetSpeed(coin, 2);
    if (auto* image = coin->GetComponentInChildren<engine::Image>(true)) T::Fade(image, 1.0f, 0.04f);
    T::Scale(t, 1.0f, 0.4f);
    const engine::Ref<engine::GameObject> ref(coin);
    // The coin spins at double speed while it appears and at normal speed from 0.9 seconds on; the
    // Ref covers a coin that has landed by then.
    Timer::DelayCallBack(0.9f, [ref] { SetSpeed(ref.Get(), 1); });
    // The pause grows with the number of coins, and the drop is longer for later coins, which
    // spreads out the landings. With 10 coins the pause is 0.15 seconds, and the drop takes 0.6
    // for the first coin and 0.96 for the last.
    const float d = static_cast<float>(n) * 0.01f + 0.05f;
    const float first = 0.6f + static_cast<float>(i) * 0.04f;
    auto path = T::Sequence(coin);
    path.Insert(d, T::Move(t, p1, first).SetEase(Ease::OutQuad));
    // Inserted where the drop ends, so the two moves do not overlap. The time is the distance from
    // p0 at 9 lobby units a second: 7.2 units take 0.8 seconds.
    path.Insert(first + d, T::Move(t, p2, Dist(p2, p0) / u / 9.0f).SetEase(Ease::InCubic));
    path.OnComplete([ref, land] { land(ref.Get()); });
}

// Gives back exactly one hold, so it has to be started once for each Hold made by CoinFlight or
// GiveProps. The rating guide opens only after that release.
engine::Routine LevelSceneFX::CloseMaskWindow(bool openRateUs) {
    co_await engine::WaitForSeconds{1.5f};
    LobbyMask::Release();
    if (!openRateUs) co_return;
    LobbyServices::Analytics().EventLog("rateus", "popup");
    // Not an iPhone: the rating guide, while the player has not turned it off.
    if (RecordManager::GetBoolRecord(UserData::c_table, "RateGuidNeedShow", true)) LobbyHooks::Get().OpenRateGuidWindow();
}

// A quick bounce of 0.11 seconds in all. Each delay equals the time of the tweens before it, so
// only one tween drives the scale at a time. It ends at 1, so the target should be one that rests
// at that scale.
void LevelSceneFX::PlayScale(engine::Transform* trs) {
    if (!trs) return;
    T::Scale(trs, 0.8f, 0.02f);
    T::Scale(trs, 1.04f, 0.02f).SetDelay(0.02f);
    T::Scale(trs, 0.92f, 0.02f).SetDelay(0.04f);
    T::Scale(trs, 1.0f, 0.05f).SetDelay(0.06f);
}

// ---- booster icons ---------------------------------------------------------------------------

void LevelSceneFX::GiveProps(const std::vector<RewardObj>& reward, std::int32_t type, engine::GameObject* endObj,
                             engine::GameObject* windowFx) {
    // Shows rewards only and credits nothing. Without a target of its own the icons fly to the
    // play button.
    engine::GameObject* end = endObj ? endObj : playBtn.Get();
    LobbyMask::Hold();
    static constexpr float kDelays[] = {0.01f, 0.15f, 0.30f, 0.45f};
    // Only the first four rewards get an icon, because there are four delays and four places. The
    // number handed on starts at 1.
    for (std::size_t k = 0; k < reward.size() && k < 4; ++k)
        StartRoutine(OneIcon(static_cast<std::int32_t>(k) + 1, reward[k], type, kDelays[k],
                             engine::Ref<engine::GameObject>(end), engine::Ref<engine::GameObject>(windowFx)));
    StartRoutine(CloseMaskWindow(false));
}

// Flies one booster icon. Type 1 is the lobby form, which lands by telling LevelSceneEvent that a
// booster arrived; other types spawn under the window's effect object, or the effect layer when
// that is null, and end with a burst on the target.
engine::Routine LevelSceneFX::OneIcon(std::int32_t k, RewardObj r, std::int32_t type, float delay,
                                      engine::Ref<engine::GameObject> end, engine::Ref<engine::GameObject> windowFx) {
    co_await engine::WaitForSeconds{delay};
    Sound(data::AudioKey::ui_item_reward);
    const bool lobby = type == 1;
    engine::GameObject* icon = lobby ? Spawn(kGiveProps, nullptr) : Spawn(kGivePropsUI, windowFx.Get());
    const auto land = [lobby, end](engine::GameObject* gone) {
        Sound(data::AudioKey::ui_item_bag);
        if (lobby) {
            if (LevelSceneEvent* events = LevelSceneEvent::Instance()) events->PropReward();
        } else if (LevelSceneFX* fx = LevelSceneFX::Instance()) {
            fx->Effect(kIconBurstUI, end.Get(), kBurstLife);
        }
        if (gone) engine::Destroy(gone);
    };
    // The landing still runs when nothing can fly, so the play button's reaction does not depend
    // on the prefab.
    if (!icon || !end) {
        land(icon);
        co_return;
    }
    struct Place {
        int order;
        float x, y;
    };
    // Draw order and offset from the layer's centre. The first icon lies in the middle on top, and
    // the others spread around and behind it, so four icons stay distinguishable.
    static constexpr Place kPlaces[] = {{100, 0, 0}, {99, -0.5f, 0.5f}, {98, 0.5f, 0.8f}, {97, -0.5f, 1.2f}};
    const Place& place = kPlaces[std::clamp(k, 1, 4) - 1];
    if (auto* canvas = icon->GetComponent<engine::Canvas>()) canvas->SetSortingOrder(place.order);
    const float u = Unit();
    const Vec3 centre = Centre();
    engine::Transform* t = icon->transform();
    t->SetPosition({centre.x + place.x * u, centre.y + place.y * u, 0});
    SetPicture(icon, "Prop/target_icon_" + std::to_string(r.rewardID) + "a", true);
    // The four scale tweens follow each other and take 0.47 seconds together; the 0.67 second wait
    // below leaves the icon still for 0.2 seconds before it leaves.
    t->SetLocalScale({0.3f, 0.3f, 0.3f});
    T::Scale(t, 1.44f, 0.15f);
    T::Scale(t, 1.08f, 0.12f).SetDelay(0.15f);
    T::Scale(t, 1.32f, 0.1f).SetDelay(0.27f);
    T::Scale(t, 1.2f, 0.1f).SetDelay(0.37f);
    if (engine::GameObject* flash = Effect(kIconFlash, fxParent.Get(), kBurstLife)) flash->transform()->SetPosition(t->position());
    const engine::Ref<engine::GameObject> ref(icon);
    co_await engine::WaitForSeconds{0.67f};
    // The raw transform pointer is valid only while the Ref is, so this test has to come before
    // its next use, as after the second wait.
    if (!ref || !end) co_return;
    T::Move(t, t->position() + Vec3{0, 0.5f * u, 0}, 0.2f).SetEase(Ease::OutQuad);
    const Vec3 target = end->transform()->position();
    // Flight time at 10 lobby units a second in the plane, leaving z out. For 5 units it is 0.5
    // seconds: the icon grows for 0.2 + 0.25, which ends halfway through the dive, and the
    // shrinking tween with its delay of 0.25 takes over just there.
    const float time = std::hypot(target.x - t->position().x, target.y - t->position().y) / u / 10.0f;
    T::Scale(t, 1.44f, 0.2f + time / 2);
    co_await engine::WaitForSeconds{0.2f};
    if (!ref) co_return;
    T::Move(t, {target.x, target.y, 0}, time).SetEase(Ease::InCubic).OnComplete([ref, land] { land(ref.Get()); });
    T::Scale(t, 0.48f, time / 2).SetDelay(time / 2).SetEase(Ease::InCubic);
}

// ---- coins paid on a design choice --------------------------------------------------------------

void LevelSceneFX::UseGoldInPlot(std::int32_t gold, engine::GameObject* end) {
    // The price must have been taken from the stored gold before this call. The counter is raised
    // by the price first and each landing coin lowers it: with 700 stored and shown after paying
    // 300, it jumps to 1000 and counts back to 700.
    const CoinShares coins = PlotCoinsFor(gold);
    LobbyMask::Hold();
    if (LevelScene* lobby = LevelScene::Instance())
        levelui::SetText(lobby->Top_GoldText.Get(), std::to_string(static_cast<std::int64_t>(Shown(lobby->Top_GoldText.Get())) + gold));
    static constexpr float kX[] = {-0.6f, -0.4f, -0.2f, 0, 0.2f, 0.4f, 0.6f};
    static constexpr float kY[] = {-0.4f, -0.25f, -0.1f};
    for (std::int32_t i = 0; i < coins.count; ++i) {
        Vec2 offset{kX[engine::LooksRandom::Range(0, 7)], kY[engine::LooksRandom::Range(0, 3)]};
        offset.x += engine::LooksRandom::Range(0, 5) / 100.0f - engine::LooksRandom::Range(0, 5) / 100.0f;
        offset.y += engine::LooksRandom::Range(0, 2) / 100.0f - engine::LooksRandom::Range(0, 2) / 100.0f;
        StartRoutine(PlotCoin(i, coins.count, i == coins.count - 1 ? coins.last : coins.share, offset,
                              engine::Ref<engine::GameObject>(end)));
    }
    // Normally the last coin gives the hold back. With no coins nothing would land, so it is
    // released here.
    if (coins.count == 0) LobbyMask::Release();
}

// Flies one coin of a payment from the gold counter to the chosen object. The last coin carries on
// the story and releases the mask, so each way out of this routine goes through land; a new early
// return has to do the same.
engine::Routine LevelSceneFX::PlotCoin(std::int32_t i, std::int32_t n, std::int32_t share, Vec2 offset,
                                       engine::Ref<engine::GameObject> end) {
    const bool lastCoin = i == n - 1;
    const auto land = [share, lastCoin, end](engine::GameObject* coin) {
        if (LevelSceneFX* fx = LevelSceneFX::Instance()) {
            if (end) PlayScale(end->transform());
            fx->Effect(kCoinBurst, end.Get(), kBurstLife);
        }
        if (LevelScene* lobby = LevelScene::Instance()) AddShown(lobby->Top_GoldText.Get(), -share);
        Sound(data::AudioKey::ui_coin_reward);
        if (coin) engine::Destroy(coin);
        if (!lastCoin) return;
        // The story's design choice takes it from here once it exists.
        LobbyHooks::Get().AfterPlotPayment(end.Get());
        // The hold lasts until the hook has returned, so the mask is not given back between the
        // payment and whatever the hook starts.
        LobbyMask::Release();
        GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
    };
    // The coin is made before the wait but at scale zero, so it stays unseen until its own turn
    // comes below.
    engine::GameObject* gold = goldTrs.Get();
    engine::GameObject* coin = gold ? Spawn(kCoin, nullptr) : nullptr;
    const engine::Ref<engine::GameObject> ref(coin);
    if (coin) {
        coin->transform()->SetPosition(gold->transform()->position());
        coin->transform()->SetLocalScale({0, 0, 0});
        SetAlpha(coin, 0);
        SetSpeed(coin, 2);
        if (auto* image = coin->GetComponentInChildren<engine::Image>(true)) T::Fade(image, 1.0f, 0.04f);
    }
    co_await engine::WaitForSeconds{static_cast<float>(i + 1) * 0.15f};
    // Any of the objects may have gone during the wait. Landing here keeps the counter right and
    // lets a last coin still release the mask.
    if (!ref || !end || !goldTrs) {
        land(ref.Get());
        co_return;
    }
    const float u = Unit();
    engine::Transform* t = ref->transform();
    const Vec3 start = goldTrs->transform()->position() + Vec3{offset.x * u, (offset.y - 0.5f) * u, 0};
    T::Move(t, start, 0.2f);
    T::Scale(t, 1.0f, 0.2f);
    Timer::DelayCallBack(0.4f, [ref] { SetSpeed(ref.Get(), 1); });
    // The wait is the same for each coin, so they leave in the order they appeared, 0.15 seconds
    // apart. With 5 coins the last has come out at 0.95 seconds, and the first leaves at 1.1.
    co_await engine::WaitForSeconds{static_cast<float>(n) * 0.15f + 0.2f};
    if (!ref || !end) {
        land(ref.Get());
        co_return;
    }
    const Vec3 to = end->transform()->position();
    const Vec2 a{start.x, start.y}, b{to.x, to.y};
    // A straight line plus an arch of 4 * 1.2 * (p - p * p) units, which is zero at both ends and
    // 1.2 units high at p = 0.5. The progress is linear, so the arch is not distorted by an ease.
    T::Float(0, 1, 0.6f, [ref, a, b, u](float p) {
        if (!ref) return;
        const float c = std::clamp(p, 0.0f, 1.0f);
        ref->transform()->SetPosition({a.x + (b.x - a.x) * c, a.y + (b.y - a.y) * c + 4 * 1.2f * u * (p - p * p), 0});
    }, ref.Get()).SetEase(Ease::Linear).OnComplete([ref, land] { land(ref.Get()); });
}

// ---- stars, ticket, daily task, kitchen -----------------------------------------------------------

engine::Vec2 LevelSceneFX::Parabola(Vec2 start, Vec2 end, float height, float t) {
    const float u = std::clamp(t, 0.0f, 1.0f);
    return {start.x + (end.x - start.x) * u, start.y + (end.y - start.y) * u + 4 * height * (t - t * t)};
}

// Numbers other than 1 and 2 get the three-star time, in line with ShowStar, which flies three
// stars for them.
float LevelSceneFX::GetStarTime(std::int32_t starNum) {
    if (starNum == 1) return 1.0f;
    if (starNum == 2) return 1.2f;
    return 1.4f;
}

void LevelSceneFX::ShowStar(engine::GameObject* btn, engine::GameObject* end, std::int32_t starNum) {
    const std::int32_t count = starNum == 1 || starNum == 2 ? starNum : 3;
    // Announced before the routine starts, because the first star can land at once when nothing
    // can be spawned. The number has to match the landings, one StarChestAdd for each star.
    if (LevelSceneEvent* events = LevelSceneEvent::Instance()) events->StarsInFlight(count);
    StartRoutine(Stars(count, engine::Ref<engine::GameObject>(btn), engine::Ref<engine::GameObject>(end)));
}

engine::Routine LevelSceneFX::Fly(PopHoverDive v, engine::Ref<engine::GameObject> btn,
                                  engine::Ref<engine::GameObject> end, std::function<void(engine::GameObject*)> setUp,
                                  std::function<void()> landed) {
    Sound(v.sound);
    engine::GameObject* go = btn && end ? Spawn(v.object, nullptr) : nullptr;
    if (!go) {
        landed();
        co_return;
    }
    const engine::Ref<engine::GameObject> ref(go);
    const float u = Unit();
    const Vec3 b = btn->transform()->position();
    engine::Transform* t = go->transform();
    t->SetPosition(b + Vec3{0, 0.6f * u, 0});
    if (setUp) setUp(go);
    t->SetLocalScale({v.s, v.s, 0});
    T::Scale(t, v.S1, v.P);
    T::LocalRotate(t, {0, 0, v.A1}, v.P);
    T::Move(t, b + Vec3{0, 2 * u, 0}, v.P);
    co_await engine::WaitForSeconds{v.P};
    if (!ref) co_return;
    // The second call, at the top of the pop, lets a caller change the picture; the single star
    // goes from blurred to sharp here. A setUp function must therefore bear being called twice.
    if (setUp) setUp(go);
    T::Scale(t, v.S2, v.Q);
    T::LocalRotate(t, {0, 0, 0}, v.Q);
    co_await engine::WaitForSeconds{v.Q};
    if (!ref) co_return;
    T::Scale(t, v.S3, v.Q);
    co_await engine::WaitForSeconds{v.Q + v.W};
    if (!ref) co_return;
    T::Move(t, b + Vec3{v.hx * u, 1.7f * u, 0}, v.H).SetEase(Ease::OutQuad);
    T::LocalRotate(t, {0, 0, v.A2}, v.H);
    co_await engine::WaitForSeconds{v.H};
    if (!ref) co_return;
    // The target went away during the hover: the object is removed, but the landing still runs so
    // that its effects on counters and counts are not lost.
    if (!end) {
        engine::Destroy(go);
        landed();
        co_return;
    }
    const Vec3 target = end->transform()->position();
    // The time comes from the distance left and the speed k: 8 units at 10 a second take 0.8
    // seconds.
    const float d = Dist(t->position(), target) / u / v.k;
    T::Move(t, target, d).SetEase(Ease::InCubic).OnComplete([ref, landed] {
        if (ref) engine::Destroy(ref.Get());
        landed();
    });
    T::Scale(t, v.S4, d).SetEase(Ease::InCubic);
    T::LocalRotate(t, {0, 0, v.A3}, d / 2).SetEase(Ease::InCubic);
}

namespace {

// One of the stars of a two- or three-star flight.
struct StarPath {
    Vec2 spawn;        // from the button, lobby units
    float scale;       // at creation
    float popScale, popAngle;
    Vec2 popTo;
    // Scales of the two 0.1 second steps after the pop; the second is the star's resting size
    // until the dive.
    float settle1, settle2;
    Vec2 hoverTo;
    float hoverAngle;
    float diveAngle;
    // Must not decrease from one star to the next, because the routine walks the list once and
    // only waits forwards.
    float popAt;       // from the start
    data::AudioKey popSound, landSound;
    bool nativeSize;
};

}  // namespace

// Flies one, two or three stars to the chest. One star uses the shared Fly; more run in two passes
// over the same list, first the pops and then the hover and dive. Each star reports its landing
// once, even if it could not be made.
engine::Routine LevelSceneFX::Stars(std::int32_t count, engine::Ref<engine::GameObject> btn,
                                    engine::Ref<engine::GameObject> end) {
    const auto landed = [](data::AudioKey sound) {
        Sound(sound);
        if (LevelSceneEvent* events = LevelSceneEvent::Instance()) events->StarChestAdd();
    };
    if (count == 1) {
        const PopHoverDive one{data::AudioKey::ui_star_fly1, kStar, 0.3f, 0.15f, 1.2f, 5, 0.8f, 1, 0.1f, 0.1f,
                               0, 0.3f, -8, 9, 0.4f, 10};
        // Fly calls the function twice, and the flag says which call it is. It is shared because
        // std::function may copy the lambda, and copies with flags of their own could disagree.
        const auto first = std::make_shared<bool>(true);
        StartRoutine(Fly(one, btn, end, [first](engine::GameObject* go) {
            SetPicture(go, *first ? kStarBlur : kStarPicture);
            *first = false;
        }, [landed] { landed(data::AudioKey::ui_star_1); }));
        co_return;
    }
    using K = data::AudioKey;
    std::vector<StarPath> paths;
    if (count == 2) {
        paths = {{{0, 0.6f}, 0.3f, 1.056f, -10, {0.8f, 1.3f}, 0.704f, 0.88f, {0.8f, 1.0f}, -3, 10, 0, K::ui_star_fly1, K::ui_star_1, false},
                 {{0, 0.6f}, 0.3f, 1.056f, 10, {-0.8f, 1.3f}, 0.704f, 0.88f, {-0.8f, 1.0f}, 0, 15, 0.075f, K::ui_star_fly2, K::ui_star_2, false}};
    } else {
        paths = {{{0.8f, 0.6f}, 0.2f, 1.02f, 20, {1.55f, 1.6f}, 0.68f, 0.85f, {1.53f, 1.4f}, 18, 10, 0, K::ui_star_fly1, K::ui_star_1, false},
                 {{0, 0.6f}, 0.3f, 1.2f, 8, {0, 1.3f}, 0.8f, 1.0f, {0, 1.0f}, 4, 10, 0.075f, K::ui_star_fly2, K::ui_star_2, false},
                 {{-0.8f, 0.6f}, 0.2f, 1.02f, 2, {-1.65f, 1.3f}, 0.68f, 0.85f, {-1.65f, 1.0f}, 0, 8, 0.175f, K::ui_star_fly3, K::ui_star_3, true}};
    }
    if (!btn || !end) {
        // Without a start or a target no star flies, but each is still counted, so the chest
        // receives as many as were announced.
        for (const auto& p : paths) landed(p.landSound);
        co_return;
    }
    const float u = Unit();
    const Vec3 b = btn->transform()->position();
    std::vector<engine::Ref<engine::GameObject>> stars(paths.size());
    // The pops, each at its time; every star settles on its own tweens.
    float clock = 0;
    // The clock adds up the seconds this routine has waited, so the times in the list can be
    // measured from the start. A star popping at 0.175 waits only 0.1 seconds after one at 0.075.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const StarPath& p = paths[i];
        if (p.popAt > clock) {
            co_await engine::WaitForSeconds{p.popAt - clock};
            clock = p.popAt;
        }
        Sound(p.popSound, i > 0);
        engine::GameObject* go = Spawn(kStar, nullptr);
        // The place stays empty and is not counted here: the second pass finds the null Ref and
        // reports the landing, so counting it now would count it twice.
        if (!go) continue;
        stars[i] = engine::Ref<engine::GameObject>(go);
        engine::Transform* t = go->transform();
        t->SetPosition(b + Vec3{p.spawn.x * u, p.spawn.y * u, 0});
        t->SetLocalScale({p.scale, p.scale, 0});
        SetPicture(go, kStarBlur);
        // The pop and both settling steps take 0.15 + 0.1 + 0.1 = 0.35 seconds. The last star pops
        // at 0.075 of two or 0.175 of three, so it is done at 0.425 or 0.525, which are the times
        // the hovering starts.
        auto seq = T::Sequence(go);
        seq.Append(T::Scale(t, p.popScale, 0.15f));
        seq.Join(T::LocalRotate(t, {0, 0, p.popAngle}, 0.15f));
        seq.Join(T::Move(t, b + Vec3{p.popTo.x * u, p.popTo.y * u, 0}, 0.15f));
        const engine::Ref<engine::GameObject> ref(go);
        const bool native = p.nativeSize;
        seq.AppendCallback([ref, native] { SetPicture(ref.Get(), kStarPicture, native); });
        seq.Append(T::Scale(t, p.settle1, 0.1f));
        seq.Append(T::Scale(t, p.settle2, 0.1f));
    }
    // Hover and dive, one star after the other: each hovers a quarter of the
    // previous star's dive after that dive began.
    float hoverAt = count == 2 ? 0.425f : 0.525f;
    float m = 0;  // the first star's dive time, which sets the later scales' times
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const StarPath& p = paths[i];
        if (hoverAt > clock) {
            co_await engine::WaitForSeconds{hoverAt - clock};
            clock = hoverAt;
        }
        engine::GameObject* go = stars[i].Get();
        if (go) {
            T::Move(go->transform(), b + Vec3{p.hoverTo.x * u, p.hoverTo.y * u, 0}, 0.18f).SetEase(Ease::OutQuad);
            T::LocalRotate(go->transform(), {0, 0, p.hoverAngle}, 0.18f).SetEase(Ease::OutQuad);
        }
        co_await engine::WaitForSeconds{0.18f};
        clock += 0.18f;
        // Read again after the wait, because the star may have been destroyed during its hover.
        go = stars[i].Get();
        if (!go || !end) {
            landed(p.landSound);
            continue;
        }
        engine::Transform* t = go->transform();
        const Vec3 target = end->transform()->position();
        const float dive = Dist(t->position(), target) / u / 15.0f;
        if (i == 0) m = dive;
        const engine::Ref<engine::GameObject> ref = stars[i];
        const K sound = p.landSound;
        T::Move(t, target, dive).SetEase(Ease::InCubic).OnComplete([ref, landed, sound] {
            if (ref) engine::Destroy(ref.Get());
            landed(sound);
        });
        T::Scale(t, 0.32f, m).SetEase(Ease::InCubic);
        T::LocalRotate(t, {0, 0, p.diveAngle}, m / 2).SetEase(Ease::InCubic);
        // Counted from the start of this dive. With a first hover at 0.525 the dive begins at
        // 0.705; if it covers 9 units at 15 a second it takes 0.6, and the next star begins to
        // hover at 0.855. The stars thus overlap in the air instead of waiting for each other to
        // land.
        hoverAt = clock + dive / 4;
    }
}

void LevelSceneFX::FlyTickey(bool mask) {
    // The landing callback gives this hold back, under the same mask flag, so the two conditions
    // have to stay the same.
    if (mask) LobbyMask::Hold();
    const PopHoverDive ticket{data::AudioKey::out_ticket, kTicket, 0.3f, 0.1f, 1, 5, 0.8f, 1, 0.05f, 0.05f,
                              0, 0.1f, -8, 10, 0.4f, 10};
    StartRoutine(Fly(ticket, playBtn, objTicket, [](engine::GameObject* go) { SetPicture(go, kTicketPicture); },
                     [mask] {
                         LevelSceneFX* fx = LevelSceneFX::Instance();
                         if (fx) {
                             if (engine::GameObject* counter = fx->ticketTrs.Get()) {
                                 T::PunchScale(counter->transform(), {0.6f, 0.6f, 0.6f}, 1.5f, 2, 0.1f);
                                 fx->Effect(kCoinBurst, counter, kBurstLife);
                             }
                         }
                         // One picture stands for the tickets on their way, so the count is
                         // cleared as a whole. It has to happen before the text is written: with
                         // 12 tickets stored the counter then shows 12, not 12 less the ones just
                         // landed.
                         iFlyTicket = 0;
                         Sound(data::AudioKey::fly_stick, false);
                         // The stored tickets less those still on their way,
                         // not the shown number plus one: a counter that was
                         // shown short once never stays short.
                         if (LevelScene* lobby = LevelScene::Instance())
                             levelui::SetText(lobby->Top_TicketText.Get(),
                                              std::to_string(UserData::Instance().GetUserTicket() -
                                                             std::max(iFlyTicket, 0)));
                         if (mask) LobbyMask::Release();
                     }));
}

void LevelSceneFX::FlyDailyTask(std::int32_t index, std::int32_t num) { StartRoutine(DailyTask(index, num)); }

namespace {
// The icon of a daily-task or kitchen flight: its picture and its count.
void SetFlyIcon(engine::GameObject* go, const std::string& sprite, const std::string& count) {
    if (!go) return;
    if (auto* icon = levelui::Find<engine::Image>(go, "Icon")) icon->SetSprite(sprite);
    levelui::SetText(levelui::Find<engine::Text>(go, "Num"), count);
}

// Relies on the order of the button's children: the first is the normal look, the second the one
// shown for a landing. Exactly one of the two is made active when both exist.
void SwapLook(engine::GameObject* button, bool landed) {
    if (!button) return;
    engine::Transform* t = button->transform();
    if (engine::Transform* normal = t->GetChild(0)) normal->gameObject()->SetActive(!landed);
    if (engine::Transform* after = t->GetChild(1)) after->gameObject()->SetActive(landed);
}
}  // namespace

// Flies the task icon along an arch to the daily-task button. It moves first to the middle of the
// layer at the button's height, pulses there, then crosses over in one second. Without an icon the
// landing runs at once, so the task's mark is still paid through LevelSceneEvent.
engine::Routine LevelSceneFX::DailyTask(std::int32_t index, std::int32_t num) {
    Sound(data::AudioKey::out_ticket);
    const auto landed = [index] {
        if (LevelSceneFX* fx = LevelSceneFX::Instance()) SwapLook(fx->dailyTaskBtn.Get(), true);
        iFlyTicket = 0;
        Sound(data::AudioKey::fly_stick, false);
        if (LevelSceneEvent* events = LevelSceneEvent::Instance()) events->DailyTaskArrived(index);
    };
    engine::GameObject* go = playBtn && dailyTaskBtn ? Spawn(kTaskFly, nullptr) : nullptr;
    if (!go) {
        landed();
        co_return;
    }
    const engine::Ref<engine::GameObject> ref(go);
    const float u = Unit();
    engine::Transform* t = go->transform();
    t->SetPosition(playBtn->transform()->position() + Vec3{0, 0.6f * u, 0});
    t->SetLocalScale({0.45f, 0.45f, 0.45f});
    // A prefab without the DailyTaskFly component gets its picture and number set directly. The
    // double modulo keeps the picture number within 0 to 6 for negative indexes too: 8 gives 1 and
    // -1 gives 6.
    if (auto* fly = go->GetComponent<DailyTaskFly>()) fly->SetStatu(index, num);
    else SetFlyIcon(go, "UI/DailyTaskWindow/task_icon_" + std::to_string(((index % 7) + 7) % 7), "+" + std::to_string(num));
    const Vec3 target = dailyTaskBtn->transform()->position();
    const Vec3 s{Centre().x, target.y, 0};
    T::Scale(t, 1.5f, 0.15f);
    T::LocalRotate(t, {0, 0, 5}, 0.15f);
    T::Move(t, s, 0.15f);
    co_await engine::WaitForSeconds{0.15f};
    if (!ref) co_return;
    T::Scale(t, 1.2f, 0.1f);
    T::LocalRotate(t, {0, 0, 0}, 0.2f);
    co_await engine::WaitForSeconds{0.1f};
    if (!ref) co_return;
    T::Scale(t, 1.5f, 0.1f);
    co_await engine::WaitForSeconds{0.1f};
    if (!ref) co_return;
    // The arch starts from the place the first move aimed at, not from the icon's current
    // position, so both ends are fixed before the tween begins.
    const Vec2 a{s.x, s.y}, b{target.x, target.y};
    T::Float(0, 1, 1.0f, [ref, a, b, u](float p) {
        if (!ref) return;
        const Vec2 at = Parabola(a, b, 1.2f * u, p);
        ref->transform()->SetPosition({at.x, at.y, 0});
    }, go).SetEase(Ease::Linear).OnComplete([ref, landed] {
        if (ref) engine::Destroy(ref.Get());
        landed();
    });
    T::Scale(t, 0.6f, 1.0f);
    T::LocalRotate(t, {0, 0, 10}, 0.5f).SetEase(Ease::InCubic);
    // The wait starts together with the one second arch, so the button keeps its landed look for
    // about 0.6 seconds after the icon arrives, as the kitchen button does.
    co_await engine::WaitForSeconds{1.6f};
    SwapLook(dailyTaskBtn.Get(), false);
}

// Both parameters are unused: the food to show is read from the saved record.
void LevelSceneFX::FlyMyKitchenReward(std::int32_t, std::int32_t) {
    const std::int32_t food = RecordManager::GetIntRecord("Kitchen", "KitchenFood_Fly", 0);
    const PopHoverDive kitchen{data::AudioKey::out_ticket, kTaskFly, 0.45f, 0.15f, 1.5f, 5, 1.2f, 1.5f, 0.1f, 0.1f,
                               0, 0.3f, -8, 9, 0.6f, 10};
    StartRoutine(Fly(kitchen, playBtn, myKitchenObj, [food](engine::GameObject* go) {
        if (auto* fly = go ? go->GetComponent<DailyTaskFly>() : nullptr) fly->SetMyKitchenFlyPic(food);
        else SetFlyIcon(go, "UI/DailyTaskWindow/food_" + std::to_string(food), "");
    }, [] {
        // The record is cleared at the landing, while the flight uses the number read before it
        // started, so the picture cannot change on the way.
        RecordManager::SaveRecord("Kitchen", "KitchenFood_Fly", 0);
        iFlyTicket = 0;
        Sound(data::AudioKey::fly_stick, false);
        LevelSceneFX* fx = LevelSceneFX::Instance();
        if (!fx) return;
        SwapLook(fx->myKitchenObj.Get(), true);
        // The button's normal look comes back a little after the landing.
        const engine::Ref<engine::GameObject> button = fx->myKitchenObj;
        Timer::DelayCallBack(0.6f, [button] { SwapLook(button.Get(), false); });
    }));
}

// ---- chest key and life ---------------------------------------------------------------------------

void LevelSceneFX::ShowKeyAnim(engine::GameObject* btn, engine::GameObject* end) {
    // Credited as it leaves: a game closed while the key flies keeps it.
    UserData::Instance().AddXianshibaoxiangYaoshiNum();
    StartRoutine(Key(engine::Ref<engine::GameObject>(btn), engine::Ref<engine::GameObject>(end)));
}

// Shows the key only, since the caller has already credited it. The key rises, rests, turns,
// drifts a little to the left and then dives into the chest, which answers with a burst and a
// bounce.
engine::Routine LevelSceneFX::Key(engine::Ref<engine::GameObject> btn, engine::Ref<engine::GameObject> end) {
    Sound(data::AudioKey::ui_key_out);
    const auto burst = [end] {
        Sound(data::AudioKey::ui_key_fly);
        LevelSceneFX* fx = LevelSceneFX::Instance();
        engine::GameObject* chest = end.Get();
        if (!fx || !chest) return;
        // The target and the component are looked up again inside the timer, because either can go
        // in the short delay. The five scale tweens then run end to end for 0.55 seconds and
        // finish at scale 1.
        Timer::DelayCallBack(0.02f, [end] {
            engine::GameObject* target = end.Get();
            LevelSceneFX* fx = LevelSceneFX::Instance();
            if (!target || !fx) return;
            fx->Effect(kChestBurst, target, 1.0f);
            engine::Transform* t = target->transform();
            T::Scale(t, 1.1f, 0.2f);
            T::Scale(t, 0.8f, 0.1f).SetDelay(0.2f);
            T::Scale(t, 1.04f, 0.1f).SetDelay(0.3f);
            T::Scale(t, 0.92f, 0.1f).SetDelay(0.4f);
            T::Scale(t, 1.0f, 0.05f).SetDelay(0.5f);
        });
    };
    engine::GameObject* go = btn && end ? Spawn(kKey, nullptr) : nullptr;
    if (!go) {
        burst();
        co_return;
    }
    const engine::Ref<engine::GameObject> ref(go);
    const float u = Unit();
    const Vec3 b = btn->transform()->position();
    engine::Transform* t = go->transform();
    t->SetPosition(b + Vec3{0, 0.6f * u, 0});
    t->SetLocalScale({0.3f, 0.3f, 0.3f});
    T::Scale(t, 1.0f, 0.3f);
    T::LocalRotate(t, {0, 0, 5}, 0.3f);
    T::Move(t, b + Vec3{0, 2 * u, 0}, 0.3f);
    // The rise takes 0.3 seconds, so the key stands still for 0.4 before it turns.
    co_await engine::WaitForSeconds{0.7f};
    if (!ref) co_return;
    T::LocalRotate(t, {0, 0, -35}, 0.6f);
    co_await engine::WaitForSeconds{0.6f};
    if (!ref) co_return;
    T::Move(t, b + Vec3{-0.3f * u, 1.7f * u, 0}, 0.3f).SetEase(Ease::OutQuad);
    co_await engine::WaitForSeconds{0.3f};
    if (!ref || !end) {
        burst();
        co_return;
    }
    const Vec3 target = end->transform()->position();
    const float d = Dist(t->position(), target) / u / 9.0f;
    T::Move(t, target, d).SetEase(Ease::InCubic).OnComplete([ref, burst] {
        burst();
        if (!ref) return;
        // The key is hidden at once by its scale, but the object itself lives for two more seconds
        // before it is destroyed.
        T::Scale(ref->transform(), 0.0f, 0.01f);
        engine::Destroy(ref.Get(), 2.0f);
    });
    T::Scale(t, 0.4f, d).SetEase(Ease::InCubic);
    T::LocalRotate(t, {0, 0, -35}, d / 2).SetEase(Ease::InCubic);
}

void LevelSceneFX::GetLife(engine::GameObject* icon) {
    // Credited as it leaves; the counter leaves it out until it lands.
    UserData::Instance().AddUserLife(1, "Victory");
    // Each start adds one and each landing in Life takes one off, so several lives can fly at the
    // same time and the counter catches up one by one.
    ++iFlyLife;
    StartRoutine(Life(icon ? icon->transform()->position() : Centre()));
}

// Flies a life along a curve to the life counter, starting from a position instead of an object,
// so the icon it came from may disappear meanwhile.
engine::Routine LevelSceneFX::Life(Vec3 from) {
    const auto landed = [] {
        // Lowered before ShowLives so that the redraw includes this life. The floor at zero covers
        // a landing that comes after Awake has reset the count.
        iFlyLife = std::max(iFlyLife - 1, 0);
        Sound(data::AudioKey::ui_life_reward);
        if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->Effect(kLifeBurst, fx->lifeTrs.Get(), kBurstLife);
        if (LevelScene* lobby = LevelScene::Instance()) lobby->ShowLives();
    };
    engine::GameObject* go = lifeTrs ? Spawn(kLife, nullptr) : nullptr;
    if (!go) {
        landed();
        co_return;
    }
    const float u = Unit();
    const Vec3 l = lifeTrs->transform()->position();
    go->transform()->SetPosition(from);
    // The curve swings out to the right by up to 1.6 units and returns to the counter. The inner
    // heights are parts of the climb: if the counter is 9 units higher, the third point lies 1.8
    // and the fourth 6 units above the start.
    const std::vector<Vec3> points = {from, from + Vec3{0.9f * u, -0.3f * u, 0},
                                      from + Vec3{1.6f * u, (l.y - from.y) / 5, 0},
                                      from + Vec3{1.2f * u, (l.y - from.y) / 1.5f, 0}, l};
    // The straight legs between the points are added up to set the time, at 6 lobby units a
    // second, so a far counter takes longer instead of making the life fly faster.
    float length = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    const engine::Ref<engine::GameObject> ref(go);
    T::Path(go->transform(), points, length / u / 6.0f, engine::PathType::CatmullRom)
        .SetEase(Ease::InCubic)
        .OnComplete([ref, landed] {
            if (ref) engine::Destroy(ref.Get());
            landed();
        });
    co_return;
}

// ---- the input mask ---------------------------------------------------------------------------------

void LobbyMask::Hold() {
    ++s_holds;
    // If a mask is already open, whoever opened it, only the count goes up. The owned mark is left
    // as it is, so a mask opened elsewhere is not closed from here.
    if (UIManager::GetUI("UIMaskWindow")) return;
    s_owned = UIManager::OpenUIWindow("UIMaskWindow") != nullptr;
}

void LobbyMask::Release() {
    // A routine can release after Reset has cleared the count; the floor keeps such a late release
    // from cancelling a hold made later.
    s_holds = std::max(s_holds - 1, 0);
    Check();
}

void LobbyMask::Check() {
    // Works only on a mask opened by Hold, and only when nobody holds it. With two flights
    // running, the first release takes the count from 2 to 1 and stops here; the second goes on to
    // close the mask.
    if (!s_owned || s_holds > 0) return;
    UIWindowBase* mask = UIManager::GetUI("UIMaskWindow");
    if (!mask) {
        // Closed by someone else: nothing of ours is left to close.
        s_owned = false;
        return;
    }
    UIStackManager* stacks = UIManager::s_UIStackManager();
    UIWindowBase* top = stacks ? stacks->GetLastUI(UIType::Normal) : nullptr;
    // Another window lies above the mask, so it stays open for now and the ownership is kept;
    // Update tries again.
    if (top != mask) return;
    s_owned = false;
    UIManager::CloseUIWindow(mask, true);
}
