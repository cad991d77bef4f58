#pragma once
// The lobby's reward flights, on an object of the lobby scene: coins to the
// gold counter, booster icons to the play button (or a window's button),
// stars into the star chest, the level's ticket to its counter, the daily
// task's progress and the kitchen's ingredient to their buttons, a chest key
// and a life. A flight shows what was credited; the coin flight of AddGold,
// the key and the life credit their goods when they start, so a game closed
// mid-flight has lost nothing and pays nothing again. Counters that a flight
// fills are held back by the flying amount and count up as each piece lands.
//
// Distances are in lobby units: 100 reference pixels of the lobby's canvas.
// Positions without an object to start from ("x = 0") are taken from the
// centre of the effect layer, which covers the screen.
//
// Template properties: paths of "fxParent", "playBtn", "goldTrs",
// "ticketTrs", "lifeTrs", "starBox", "objTicket", "dailyTaskBtn",
// "myKitchenObj"; any may be missing, and a flight to a missing target lands
// at once.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

class LevelSceneFX : public engine::Behaviour {
public:
    static LevelSceneFX* Instance() { return s_instance.Get(); }

    // Tickets on their way to the ticket counter, which leaves them out.
    static inline std::int32_t iFlyTicket = 0;
    // Lives credited whose flight has not landed; the life counter leaves
    // them out.
    static inline std::int32_t iFlyLife = 0;

    engine::Ref<engine::GameObject> fxParent, playBtn, goldTrs, ticketTrs, lifeTrs, starBox, objTicket, dailyTaskBtn,
        myKitchenObj;

    // How many coins a flight of `gold` shows and what each adds; the last
    // carries the rest, so the shares add up to `gold`.
    struct CoinShares {
        std::int32_t count = 0, share = 0, last = 0;
        bool operator==(const CoinShares&) const = default;
    };
    static CoinShares CoinsFor(std::int32_t gold);
    // The same for coins paid on a design choice (more, smaller coins).
    static CoinShares PlotCoinsFor(std::int32_t gold);

    // Credits `gold` (capped at 99999 either way; with addGold the gold
    // event goes out at once) and flies it to the gold counter.
    void AddGold(std::int32_t gold, bool addGold, bool openRateUs);
    // Flies coins credited earlier; with openRateUs the rating question
    // follows the flight, as after AddGold.
    void AddGold2(std::int32_t gold, bool openRateUs = false);
    // Flies up to four booster icons; credits nothing. Type 1: to `endObj`
    // (the play button when null) in the lobby's effect layer; other types:
    // inside a window (`windowFx`) to its button.
    void GiveProps(const std::vector<RewardObj>& reward, std::int32_t type, engine::GameObject* endObj,
                   engine::GameObject* windowFx);
    // Coins leave the gold counter for `end` (a payment already made).
    void UseGoldInPlot(std::int32_t gold, engine::GameObject* end);
    // A short squash.
    static void PlayScale(engine::Transform* trs);

    // Stars from `btn` into `end`: one, two, or three for any other count.
    void ShowStar(engine::GameObject* btn, engine::GameObject* end, std::int32_t starNum);
    static float GetStarTime(std::int32_t starNum);
    void AddTickey(bool mask) { FlyTickey(mask); }
    // One ticket to the ticket counter; with `mask` the input mask stays until
    // it lands.
    void FlyTickey(bool mask);
    void AddDailyTaskNum(std::int32_t index, std::int32_t num) { FlyDailyTask(index, num); }
    // The daily task's icon (picture `index` mod 7, "+num") on an arc to its
    // button; its landing pays the day's shown-progress mark.
    void FlyDailyTask(std::int32_t index, std::int32_t num);
    void AddMyKitchenReward(std::int32_t index, std::int32_t num) { FlyMyKitchenReward(index, num); }
    // The ingredient stored under "Kitchen"/"KitchenFood_Fly" to the kitchen
    // button; the arguments are not used.
    void FlyMyKitchenReward(std::int32_t index, std::int32_t num);
    // One key of the limited-time chest, credited as it leaves `btn`.
    void ShowKeyAnim(engine::GameObject* btn, engine::GameObject* end);
    // One life, credited as it leaves `icon`, to the life counter.
    void GetLife(engine::GameObject* icon);

    static engine::Vec2 Parabola(engine::Vec2 start, engine::Vec2 end, float height, float t);

    // World length of one lobby unit.
    float Unit() const;
    // The centre of the effect layer (the screen's centre).
    engine::Vec3 Centre() const;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Update() override;

private:
    struct PopHoverDive;
    void CoinFlight(engine::GameObject* btn, engine::GameObject* end, const CoinShares& coins, bool openRateUs);
    engine::Routine OneCoin(std::int32_t i, std::int32_t n, std::int32_t add, engine::Ref<engine::GameObject> btn,
                            engine::Ref<engine::GameObject> end, engine::Vec2 offset);
    engine::Routine CloseMaskWindow(bool openRateUs);
    engine::Routine OneIcon(std::int32_t k, RewardObj r, std::int32_t type, float delay,
                            engine::Ref<engine::GameObject> end, engine::Ref<engine::GameObject> windowFx);
    engine::Routine PlotCoin(std::int32_t i, std::int32_t n, std::int32_t share, engine::Vec2 offset,
                             engine::Ref<engine::GameObject> end);
    engine::Routine Fly(PopHoverDive motion, engine::Ref<engine::GameObject> btn, engine::Ref<engine::GameObject> end,
                        std::function<void(engine::GameObject*)> setUp, std::function<void()> landed);
    engine::Routine Stars(std::int32_t count, engine::Ref<engine::GameObject> btn, engine::Ref<engine::GameObject> end);
    engine::Routine DailyTask(std::int32_t index, std::int32_t num);
    engine::Routine Key(engine::Ref<engine::GameObject> btn, engine::Ref<engine::GameObject> end);
    engine::Routine Life(engine::Vec3 from);
    // A burst or flash from a resource path, removed after `life` seconds.
    engine::GameObject* Effect(const char* path, engine::GameObject* parent, float life);
    engine::GameObject* Spawn(const char* path, engine::GameObject* parent);
    std::string fxPath_, playPath_, goldPath_, ticketPath_, lifePath_, starPath_, objTicketPath_, dailyPath_,
        kitchenPath_;
    static inline StaticInstance<LevelSceneFX> s_instance;
};

// The input mask of the lobby's timed sequences. Each flight or sequence
// holds it while it runs; it opens with the first hold and closes as soon as
// nothing holds it and it is the top window of its layer again, so a window
// opened above it in the meantime never leaves the lobby locked behind an
// empty mask once that window closes. The counts live with the lobby (its
// flights component resets them when it wakes).
class LobbyMask {
public:
    static void Hold();
    static void Release();
    static std::int32_t Holds() { return s_holds; }
    // Once a frame, from the lobby's flights component.
    static void Check();
    // A new lobby: nothing holds it.
    static void Reset() {
        s_holds = 0;
        s_owned = false;
    }

private:
    static inline std::int32_t s_holds = 0;
    // The mask open now is the one the holds opened; a mask another part of
    // the game opened is that part's to close.
    static inline bool s_owned = false;
};
