#pragma once
// The kitchen, a weekly event on Wednesday to Friday: the week's pantry of
// fifteen ingredients, the six dishes cooked from two or three of them, the
// gift that serves a dish, the day's video ingredient, the countdown to the
// end of Friday and the guide of the first opening.
//
// Cooking takes one of each ingredient and credits the dish's rewards in one
// write group the moment it starts; the cooking animation and the gift only
// show what was credited, so a game closed in between has lost nothing and
// pays nothing again. Outside the kitchen days a dish button only shows its
// hint. The day's video ingredient is written with its day flag in one
// write group when the video has earned it.
//
// Children (template "UI/MysteriouskitchenWindow/MysteriouskitchenWindow"):
// the 63 objects Round_Image1..21, Food_Text1..21 and Image_Food1..21 found
// by name; Dish1..Dish6, each holding its button DishBtnK (with the skeletal
// animation and Image_Food(15+K)) and its ready mark; guideObj with guideImg,
// guideImg2, guideImg3 and continueObj; row1, row2; guideButtonObj;
// CloseBtn; rewardObjs with rewardObj1..6 and giftContinueObj;
// adEndGameObj; UIMask; tipObj1..6; tipText; adButtonObj; playBtn;
// paintCountTimeText.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "framework/Timer.h"
#include "lobby/LobbyWindowKit.h"
#include "framework/UIWindowBase.h"
#include "level/LevelUI.h"
#include "events/WeeklyGuide.h"
#include "lobby/LobbyServices.h"

class MysteriouskitchenWindow : public UIWindowBase, public LobbyBackKeyHandler {
public:
    static MysteriouskitchenWindow* Instance() { return s_instance.Get(); }
    static constexpr const char* kTable = "Kitchen";
    static constexpr const char* kPlace = "vadrecipe";
    static constexpr std::int32_t kIngredients = 15, kDishes = 6, kSlots = 21;
    static constexpr float kTipTime = 1.25f;

    struct Kitchen {
        std::int32_t index = 0, num = 0;
    };
    // Dish k (1..6): its ingredients, in order.
    static std::vector<std::int32_t> Ingredients(std::int32_t dish);
    // Dish k's rewards: booster ids, and the minutes of unlimited lives.
    struct DishReward {
        std::vector<std::int32_t> boosters;
        std::int32_t lifeMinutes = 0;
    };
    static DishReward RewardOf(std::int32_t dish);
    // The picture of slot i: "icon" + i, or its "a" (never held) or "b"
    // (held this week, none now) form.
    static std::string Picture(std::int32_t slot, bool have, bool held);
    // "Kitchen"/"KitchenFood_Fly" when it names an ingredient, else 0 (a
    // stored value outside 1..15 is logged and read as none).
    static std::int32_t FoodToFly();
    static std::string TodayKey();
    // Pays today's video ingredient unless it was paid: the draw and the
    // day's flag in one write group, then its flight. False when nothing
    // was paid.
    static bool PayVideo();

    // guideObj, guideImg..3, row1, row2, continueObj, guideButtonObj, the close button.
    WeeklyGuide guide;
    engine::Ref<engine::GameObject> rewardObjs, adEndGameObj, giftContinueObj, UIMask, adButtonObj;
    std::array<engine::Ref<engine::GameObject>, kDishes> rewardObj{};
    // tipObj1..6.
    WeeklyTips tipObj;
    std::array<engine::Ref<engine::SkeletonBehaviour>, kDishes> btnSkes{};
    engine::Ref<engine::Text> tipText, paintCountTimeText;
    std::map<std::string, engine::Ref<engine::GameObject>> dicRoundImg;
    std::map<std::string, engine::Ref<engine::Text>> dicTextNum;
    std::map<std::string, engine::Ref<engine::Image>> dicFoodImg;
    std::vector<Kitchen> kitchList;

    std::int32_t currentWeek = 0;
    std::string Time;
    bool isCanClickColse = true;
    bool isComposing = false;
    std::int32_t rewardIndex = 1;
    std::int32_t animCount = 0;
    engine::Ref<engine::GameObject> animlibao, animlibaoTitle, libaoGrowObj, libaoYanhuaObj;

    void OnClickReward(std::int32_t k);
    void OnClickShowLibao();
    void OnClickFreeADS();
    // The day's video ingredient, once a day; then the window closes.
    void VideoCallBack();
    void OnClickShowGuide();
    void OnClicCloseGuide();
    void OnClickPlay();
    // Hides the six dish hints and cancels the hints' own timer (and no other
    // scheduled step of the window).
    void OnClickHideHit();
    void ShowTip();
    void OnClickTip(std::int32_t) {}
    bool OnLobbyBackKey() override;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    void OnClose() override;
    LOBBY_STANDARD_ANIMS

protected:
    void Update() override;

private:
    void initMyKitchenFoodNum();
    bool KitchenFoodCompound(std::int32_t k) const;
    void ShowTip2(std::int32_t k);
    void ShowCompound(std::int32_t k);
    void GiveReward(std::int32_t k);
    engine::Routine GiftSequence();
    engine::Routine GiftOpened();
    engine::Routine RewardPicture();
    engine::Routine Fireworks();
    void GiftLibaoDone();
    engine::GameObject* FindNamed(const std::string& name) const;
    bool giftTapped_ = false;
    static inline StaticInstance<MysteriouskitchenWindow> s_instance;
};
