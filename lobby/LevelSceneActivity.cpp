/*
 * Drives the lobby's columns of activity, offer and daily-task buttons. Load keeps the properties,
 * Awake turns their paths into references and binds the clicks, and Start seeds the counters and
 * the task bar. UpdateActivity then has to be called repeatedly: it reads UserData, shows, hides
 * and labels the buttons, and ends in checkScroll, which fits the right column to the buttons in
 * view. On one call in eleven it also fills rightSeqs with buttons and time strings for
 * activity::OrderColumn. dailyTaskIndex is shared by Start and UpdateActivity, so that a bar
 * already set for a task is not overwritten. The click handlers mostly open a window by name.
 */
#include "lobby/LevelSceneActivity.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "data/UserPurchaseData.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "engine/Skeleton.h"
#include "framework/LanguageManager.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "level/LianshengWindow.h"
#include "lobby/LobbyServices.h"

namespace {

// Property names for the object references. Entry i belongs to entry i of objs in Awake, so a name
// added, removed or moved here needs the same change there.
constexpr const char* kObjFields[] = {
    "jinzhuObj",      "jinzhuFullObj",   "signinObj",     "lianshengObj",   "facebookLikeBtn",     "libaoObj",
    "adsWindowBtn",   "adsWindowTip",    "adsTimeObj",    "paintColorObj",  "kitchenObj",          "miniGardenObj",
    "paintAnimation", "jinzhuFullAnimation", "specialGiftObj", "specialGiftObj2", "liveGiftObj", "novicesGiftObj",
    "weekEndGiftObj", "dailyTaskObj",    "dailyTaskLight", "LeftUI",        "RightUI",             "MainPlayBtnUI",
    "plotTip",        "ThreeSelectObj",  "plotSceneInto"};
// Property names for the text references, paired by position with texts in Awake in the same way.
constexpr const char* kTextFields[] = {
    "jinzhuGoldText",  "adsTimeText",      "paintColorCountTimeText", "paintColorShuiDiText", "kitchenCountTimeText",
    "miniGardenCountTimeText", "miniGardenShuiDiText", "specialGiftText", "specialGiftText2", "liveGiftText",
    "novicesGiftText", "weekEndGiftText", "dailyTaskText"};

void Show(engine::GameObject* go, bool on) { levelui::SetActive(go, on); }
// Tests the whole parent chain, so a button that is switched on under a hidden column counts as
// inactive. Null counts as inactive too.
bool Active(const engine::GameObject* go) { return go && go->activeInHierarchy(); }

void Open(const char* window) { LobbyServices::Windows().Open(window); }
void Event(const char* type, const char* state) { LobbyServices::Analytics().EventLog(type, state); }

// Counts direct children by their own switch, not by the parents' state, so the number stays right
// while the column itself is hidden. checkScroll derives the height from it and onScrollArrowClick
// the number of rows.
int ActiveButtons(const engine::RectTransform* content) {
    int n = 0;
    const engine::Transform* column = content->gameObject()->transform();
    for (int i = 0; i < column->childCount(); ++i)
        if (column->GetChild(i)->gameObject()->activeSelf()) ++n;
    return n;
}

// Plays an animation in a loop on track 0. An object without a skeleton is skipped, and a failure
// to set the animation is only logged, so the rest of UpdateActivity still runs.
void Loop(engine::GameObject* go, const char* animation) {
    auto* skeleton = go ? go->GetComponent<engine::SkeletonBehaviour>() : nullptr;
    if (!skeleton) return;
    try {
        skeleton->SetAnimation(0, animation, true);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("activity column: ") + e.what());
    }
}

}  // namespace

// Only stores the properties. Awake reads the paths from props_, so Load has to run before it.
void LevelSceneActivity::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    props_ = p;
}

void LevelSceneActivity::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    // Same order as kObjFields, entry by entry.
    Obj* objs[] = {&jinzhuObj,      &jinzhuFullObj,  &signinObj,       &lianshengObj,  &facebookLikeBtn,
                   &libaoObj,       &adsWindowBtn,   &adsWindowTip,    &adsTimeObj,    &paintColorObj,
                   &kitchenObj,     &miniGardenObj,  &paintAnimation,  &jinzhuFullAnimation, &specialGiftObj,
                   &specialGiftObj2, &liveGiftObj,   &novicesGiftObj,  &weekEndGiftObj, &dailyTaskObj,
                   &dailyTaskLight, &LeftUI,         &RightUI,         &MainPlayBtnUI, &plotTip,
                   &ThreeSelectObj, &plotSceneInto};
    // Catches a missing or extra entry at compile time, but not two swapped ones: those would load
    // each other's object without any error.
    static_assert(std::size(objs) == std::size(kObjFields));
    for (std::size_t i = 0; i < std::size(objs); ++i) {
        // An empty path leaves the reference null, which lets a layout omit a button. Code that
        // dereferences these members therefore has to test them first.
        const std::string path = levelui::PathProp(props_, kObjFields[i]);
        *objs[i] = Obj(path.empty() ? nullptr : levelui::Resolve(self, path));
    }
    // Falls back to the fixed path "PlotSceneInto" when the property gave nothing. HoldsBackKey
    // depends on this reference.
    if (!plotSceneInto) plotSceneInto = Obj(levelui::Resolve(self, "PlotSceneInto"));
    for (auto [field, key] : {std::pair{&cdkObj, "cdkObj"}, std::pair{&winObj, "winObj"}}) {
        const std::string path = levelui::PathProp(props_, key);
        *field = Obj(path.empty() ? nullptr : levelui::Resolve(self, path));
    }
    StartDebugSwitch();
    Txt* texts[] = {&jinzhuGoldText,       &adsTimeText,          &paintColorCountTimeText, &paintColorShuiDiText,
                    &kitchenCountTimeText, &miniGardenCountTimeText, &miniGardenShuiDiText, &specialGiftText,
                    &specialGiftText2,     &liveGiftText,         &novicesGiftText,        &weekEndGiftText,
                    &dailyTaskText};
    static_assert(std::size(texts) == std::size(kTextFields));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const std::string path = levelui::PathProp(props_, kTextFields[i]);
        *texts[i] = Txt(path.empty() ? nullptr : levelui::Find<engine::Text>(self, path));
    }
    adsIconImage = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, levelui::PathProp(props_, "adsIconImage")));
    miniGardenFlowerImg =
        engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, levelui::PathProp(props_, "miniGardenFlowerImg")));
    for (const auto& path : levelui::PathListProp(props_, "dailyTaskImg"))
        dailyTaskImg.emplace_back(levelui::Find<engine::Image>(self, path));
    for (const auto& path : levelui::PathListProp(props_, "dailyTaskProgress"))
        dailyTaskProgress.emplace_back(levelui::Find<engine::Image>(self, path));
    // Sprite names that SetDailyIcons cycles through by task index.
    dailytaskframes = levelui::PathListProp(props_, "dailytaskframes");
    rightUiScroll = engine::Ref<engine::ScrollRect>(
        levelui::Find<engine::ScrollRect>(self, levelui::PathProp(props_, "rightUiScroll")));

    // Wide screens: the side columns and the play button shrink so the house
    // stays in view.
    const float aspect = static_cast<float>(engine::Screen::width()) / static_cast<float>(std::max(1, engine::Screen::height()));
    for (engine::GameObject* side : {LeftUI.Get(), RightUI.Get(), MainPlayBtnUI.Get()}) {
        if (!side) continue;
        engine::Transform* t = side->transform();
        // A 1080 by 1920 screen gives 0.5625 and stays at full size; 1536 by 2048 gives 0.75 and
        // shrinks to 0.6.
        if (aspect > 0.564f) {
            t->SetLocalScale({0.6f, 0.6f, 1});
            // Only the height is replaced, with one value for the play button and another for the
            // two columns; x and z keep the layout's values.
            const float y = side == MainPlayBtnUI.Get() ? -25.0f : -175.0f;
            t->SetLocalPosition({t->localPosition().x, y, t->localPosition().z});
        } else if (side != MainPlayBtnUI.Get()) {
            // On narrow screens the columns are set back to full scale, while the play button
            // keeps whatever scale the layout gave it.
            t->SetLocalScale({1, 1, 1});
        }
    }

    // Pairs each button with its handler. The normal and the full piggy bank are two objects for
    // one feature, so both lead to ClickJinzhu.
    const std::pair<Obj*, void (LevelSceneActivity::*)()> buttons[] = {
        {&jinzhuObj, &LevelSceneActivity::ClickJinzhu},           {&jinzhuFullObj, &LevelSceneActivity::ClickJinzhu},
        {&signinObj, &LevelSceneActivity::ClickSignin},           {&lianshengObj, &LevelSceneActivity::ClickLiansheng},
        {&adsWindowBtn, &LevelSceneActivity::ClickADS},           {&facebookLikeBtn, &LevelSceneActivity::ClickFacebookLike},
        {&libaoObj, &LevelSceneActivity::ClickLibao},             {&dailyTaskObj, &LevelSceneActivity::ClickDailyTask},
        {&specialGiftObj, &LevelSceneActivity::ClicSpecialGift},  {&specialGiftObj2, &LevelSceneActivity::ClicSpecialGift2},
        {&liveGiftObj, &LevelSceneActivity::ClicLiveGift},        {&novicesGiftObj, &LevelSceneActivity::ClicNovicesGift},
        {&weekEndGiftObj, &LevelSceneActivity::ClicWeekEndGift},  {&miniGardenObj, &LevelSceneActivity::ClicMiniGarden},
        {&paintColorObj, &LevelSceneActivity::ClicPaintCarnival}, {&kitchenObj, &LevelSceneActivity::ClicMyKitchen}};
    for (const auto& [obj, handler] : buttons) Bind(obj->Get(), handler);
    // These five are resolved outside the size-checked table. The loop must come before the Bind
    // calls below, because Bind takes the object itself and skips a null one.
    for (auto [obj, field] : {std::pair{&christmasActivitiesObj, "christmasActivitiesObj"}, std::pair{&petHouse, "petHouse"},
                              std::pair{&difficultLevelObj, "difficultLevelObj"}, std::pair{&christmasGiftObj, "christmasGiftObj"},
                              std::pair{&newYearGiftObj, "newYearGiftObj"}}) {
        const std::string path = levelui::PathProp(props_, field);
        *obj = Obj(path.empty() ? nullptr : levelui::Resolve(self, path));
    }
    Bind(christmasActivitiesObj.Get(), &LevelSceneActivity::ClickChristmasActivities);
    Bind(petHouse.Get(), &LevelSceneActivity::OnClickPetHouse);
    Bind(difficultLevelObj.Get(), &LevelSceneActivity::ClickDifficultLevel);
    Bind(christmasGiftObj.Get(), &LevelSceneActivity::ClickChristmasGift);
    Bind(newYearGiftObj.Get(), &LevelSceneActivity::ClickNewYearGift);
    if (engine::GameObject* right = RightUI.Get()) {
        // Children 1 and 2 of the right column are its up and down arrows. checkScroll uses the
        // same child positions, so reordering the children in the layout breaks both places.
        for (int child = 1; child <= 2; ++child) {
            engine::Transform* arrow = right->transform()->GetChild(child);
            auto* button = arrow ? arrow->gameObject()->GetComponent<engine::Button>() : nullptr;
            if (!button) continue;
            engine::Ref<LevelSceneActivity> me(this);
            // 0 scrolls up and 1 scrolls down, the two values onScrollArrowClick accepts.
            const std::int32_t direct = child == 1 ? 0 : 1;
            button->onClick.Add([me, direct] {
                if (me) me->onScrollArrowClick(direct);
            });
        }
    }
}

// Connects a click to a member function. A null object or one without a Button is skipped, so
// callers need no test of their own. The callback holds a Ref and tests it at each click instead
// of capturing the bare pointer.
void LevelSceneActivity::Bind(engine::GameObject* go, void (LevelSceneActivity::*handler)()) {
    auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
    if (!button) return;
    engine::Ref<LevelSceneActivity> me(this);
    button->onClick.Add([me, handler] {
        if (me) (me.Get()->*handler)();
    });
}

// Sets what UpdateActivity leaves alone: the garden's flower picture and the two activities'
// counters. The garden button is also switched on here, since UpdateActivity only refreshes its
// time or hides it.
void LevelSceneActivity::Start() {
    auto& user = UserData::Instance();
    if (user.GetMiniGardenNewOpenForLevelAct()) {
        Show(miniGardenObj.Get(), true);
        if (auto pic = user.CreatFlowrPic(1); pic && miniGardenFlowerImg) miniGardenFlowerImg->SetSprite(*pic);
        if (auto count = UserData::CreateFlower(user.GetMiniGardenWinNum(), 1))
            levelui::SetText(miniGardenShuiDiText.Get(), *count);
    }
    if (user.GetPaintCarnivalForLevelAct())
        if (auto count = UserData::CreateFlower(user.GetPaintColorWinNum(), 1))
            levelui::SetText(paintColorShuiDiText.Get(), *count);
    // The bar shows the progress as it was before the last level until the
    // daily task's flight lands.
    const std::int32_t index = user.GetDailyTaskIndex();
    // Storing the index here makes UpdateActivity see no change of task and skip its own fill,
    // which would show the new progress too early.
    if (user.GetDailyTaskOpen() && index >= 0 && user.GetDailyTaskFetched(index) == 0 && index != dailyTaskIndex) {
        dailyTaskIndex = index;
        // Element 1 of CheckDailyProgress is the target. With 3 done before the last level and a
        // target of 10 the bar starts at 0.3, whatever the progress is now.
        SetFills(Fill(user.GetDailyTaskPrevProgress(index, 1), user.CheckDailyProgress(index)[1]));
        SetDailyIcons(index);
    }
}

// Share of the target reached, not limited to 1: 3 of 12 gives 0.25, but 15 of 12 gives 1.25.
// DailyTaskProgressAnim caps its end value for that reason.
float LevelSceneActivity::Fill(std::int32_t progress, std::int32_t target) {
    // A task that asks for nothing is done; dividing by its 0 would fill the
    // bar with a NaN.
    if (target <= 0) return 1.0f;
    return static_cast<float>(progress) / static_cast<float>(target);
}

void LevelSceneActivity::SetFills(float value) {
    for (auto& fill : dailyTaskProgress)
        if (fill) fill->SetFillAmount(value);
}

void LevelSceneActivity::SetDailyIcons(std::int32_t index) {
    // An empty list has to leave here, or the modulo by its size below would divide by zero.
    if (dailytaskframes.empty()) return;
    // The task index repeats every seven, and the second modulo keeps a shorter list in range:
    // index 9 takes sprite 2 of seven, and index 6 takes sprite 1 of five. Callers have to pass an
    // index of at least 0.
    const std::string& sprite = dailytaskframes[static_cast<std::size_t>(index % 7) % dailytaskframes.size()];
    for (auto& image : dailyTaskImg)
        if (image) image->SetSprite(sprite);
}

// Brings the buttons in line with the player's state. The blocks only switch objects and collect
// order entries; ordering and scrolling come at the end, once the visible set is settled.
void LevelSceneActivity::UpdateActivity() {
    auto& user = UserData::Instance();
    ++rightBtnSeqIdx;
    // The counter restarts at 0 after a pass, so the eleventh call is the next one to reorder. The
    // calls between only refresh visibility and texts.
    const bool ordering = rightBtnSeqIdx > 10;
    const std::int32_t level = user.GetUserLevel();

    // Piggy bank.
    if (user.GetJinzhuGold() < user.GetJinzhuMaxGold()) {
        Show(jinzhuFullObj.Get(), false);
        Show(jinzhuObj.Get(), true);
        const std::int32_t coins = user.GetJinzhuGold();
        levelui::SetText(jinzhuGoldText.Get(), coins == 0 ? LanguageManager::GetTextByKey("Empty") : std::to_string(coins));
        // The second value takes the place where timed offers put their remaining time. Buttons
        // placed by rule rather than by a countdown pass a fixed string such as this one.
        if (ordering && jinzhuObj) rightSeqs.emplace_back(jinzhuObj, "-4:0:0");
    } else {
        // Acts only when the full bank goes from hidden to shown, so its looping animation is not
        // restarted on each call while it stays visible.
        if (jinzhuFullObj && !jinzhuFullObj->activeSelf()) {
            Show(jinzhuFullObj.Get(), true);
            Loop(jinzhuFullAnimation ? jinzhuFullAnimation.Get() : jinzhuFullObj.Get(), "open");
        }
        Show(jinzhuObj.Get(), false);
        if (ordering && jinzhuFullObj) rightSeqs.emplace_back(jinzhuFullObj, "-4:0:0");
    }
    // Has to follow the block above, which switches one of the two banks on without looking at
    // this flag.
    if (!user.GetJinzhuShow()) {
        Show(jinzhuObj.Get(), false);
        Show(jinzhuFullObj.Get(), false);
    }

    // This function only hides the sign-in and winning-streak buttons; it does not switch them on
    // again.
    if (user.GetTodaySinin() || !user.GetTodaySininOpen()) Show(signinObj.Get(), false);
    if (!user.OpenWinningStreak()) Show(lianshengObj.Get(), false);

    // Free-rewards advert.
    const std::int32_t videos = user.GetPlayVideoCountByADSWindow();
    // Hidden below level 15 and after the day's third video.
    if (level < 15 || videos > 2) {
        Show(adsWindowBtn.Get(), false);
        Show(adsWindowTip.Get(), false);
    } else {
        static constexpr const char* kIcons[] = {"UI/SigninWindow/01-100px", "UI/SigninWindow/02-100px",
                                                 "UI/SigninWindow/03-100px"};
        if (adsIconImage) adsIconImage->SetSprite(kIcons[std::clamp(videos, 0, 2)]);
        Show(adsWindowBtn.Get(), true);
        // The tip and the countdown exclude each other: one is shown when a video can be watched,
        // the other while the player waits.
        if (user.GetCanPlayVideo() || videos == 0) {
            Show(adsWindowTip.Get(), true);
            Show(adsTimeObj.Get(), false);
        } else {
            Show(adsWindowTip.Get(), false);
            Show(adsTimeObj.Get(), true);
            levelui::SetText(adsTimeText.Get(), user.GetPlayVideoTimeByADSWindow());
        }
        if (ordering && adsWindowBtn) rightSeqs.emplace_back(adsWindowBtn, "-2:0:0");
    }

    Show(facebookLikeBtn.Get(), !user.GetFacebookLike() && level >= 10);

    if (user.GetPaintCarnivalForLevelAct()) {
        Show(paintColorObj.Get(), true);
        levelui::SetText(paintColorCountTimeText.Get(), user.GetPaintTime());
        if (Active(paintColorObj.Get())) Loop(paintAnimation.Get(), "icon_yanliao");
        if (ordering && paintColorObj) rightSeqs.emplace_back(paintColorObj, "-1:0:10");
    } else {
        Show(paintColorObj.Get(), false);
    }

    if (user.GetKitchenForLevelAct()) {
        Show(kitchenObj.Get(), true);
        levelui::SetText(kitchenCountTimeText.Get(), user.GetKitchenTime());
        // Child 2 of the kitchen button is its badge, shown while something can be composed. The
        // position is fixed by the layout.
        if (engine::Transform* badge = kitchenObj ? kitchenObj->transform()->GetChild(2) : nullptr)
            badge->gameObject()->SetActive(user.MyKitchenIsCanComposed());
        if (ordering && kitchenObj) rightSeqs.emplace_back(kitchenObj, "-1:0:05");
    } else {
        Show(kitchenObj.Get(), false);
    }

    if (user.GetMiniGardenNewOpenForLevelAct()) {
        levelui::SetText(miniGardenCountTimeText.Get(), user.GetMiniGardenTime());
        // The visibility test is needed because this branch does not show the button itself,
        // unlike the paint and kitchen branches.
        if (Active(miniGardenObj.Get()) && ordering) rightSeqs.emplace_back(miniGardenObj, "-1:0:01");
    } else {
        Show(miniGardenObj.Get(), false);
    }

    // Offers: ordered by the time they have left.
    struct Offer {
        bool open;
        Obj& obj;
        Txt& text;
        const char* gift;
    };
    Offer offers[] = {{user.GetSpecialGiftOpen2(), specialGiftObj2, specialGiftText2, "SpecialGift2"},
                      {user.GetLiveGiftOpen(), liveGiftObj, liveGiftText, "LiveGift"},
                      {user.GetNoviceGiftOpen(), novicesGiftObj, novicesGiftText, "NovicelGift"}};
    Show(specialGiftObj.Get(), user.GetSpecialGiftOpen());
    for (auto& offer : offers) {
        Show(offer.obj.Get(), offer.open);
        if (!offer.open) continue;
        const std::string left = user.GetGiftTime(offer.gift);
        levelui::SetText(offer.text.Get(), left);
        if (ordering && offer.obj) rightSeqs.emplace_back(offer.obj, left);
    }

    if (user.GetWeekendGiftOpen()) {
        Show(weekEndGiftObj.Get(), true);
        levelui::SetText(weekEndGiftText.Get(), user.GetMiniGardenTime());
        if (ordering && weekEndGiftObj) rightSeqs.emplace_back(weekEndGiftObj, "500:0:0");
    } else {
        Show(weekEndGiftObj.Get(), false);
    }

    // Daily task: outside the ordering.
    const std::int32_t day = user.GetDailyTaskIndex();
    if (user.GetDailyTaskOpen() && day >= 0 && user.GetDailyTaskFetched(day) <= 2) {
        Show(dailyTaskObj.Get(), true);
        levelui::SetText(dailyTaskText.Get(), user.GetDailyTaskTime());
        // Bar, icons and light are set only when the task changes. For the same task just the time
        // is refreshed, which leaves the bar to Start and to the running animation.
        if (day != dailyTaskIndex) {
            dailyTaskIndex = day;
            SetDailyIcons(day);
            const auto [progress, target] = user.CheckDailyProgress(day);
            SetFills(Fill(progress, target));
            Show(dailyTaskLight.Get(), progress >= target);
        }
    } else {
        Show(dailyTaskObj.Get(), false);
    }

    if (ordering) {
        rightBtnSeqIdx = 0;
        activity::OrderColumn(rightSeqs);
        // A cost below 1 means no tip. With a cost of 2 the tip appears from the second ticket on.
        const std::int32_t cost = LobbyServices::Story().MinPlotCost();
        Show(plotTip.Get(), cost >= 1 && user.GetUserTicket() >= cost);
    }
    // Entries must not survive the call, or the next pass would list the same buttons twice.
    rightSeqs.clear();
    // Comes last because it counts the active buttons, which the blocks above have just changed.
    checkScroll();
}

// Fits the scroll content to the active buttons and decides whether the column can scroll and
// which arrows show. Without a scroll view or content it does nothing.
void LevelSceneActivity::checkScroll() {
    engine::ScrollRect* scroll = rightUiScroll.Get();
    engine::RectTransform* content = scroll ? scroll->content() : nullptr;
    if (!content) return;
    const int n = ActiveButtons(content);
    // One pitch per button plus 20, and at least one pitch, so an empty column keeps a height. Six
    // buttons give six pitches plus 20.
    const float height = std::max(kPitch, static_cast<float>(n) * kPitch + 20);
    // The tolerance of 2 keeps the size and the log line from being written again on each call
    // when nothing has changed.
    if (std::fabs(content->sizeDelta().y - height) > 2) {
        engine::Log::Info("now scroll view: " + std::to_string(content->sizeDelta().y) + " -> " + std::to_string(height));
        content->SetSizeDelta({content->sizeDelta().x, height});
    }
    // The piggy bank's label would stick out above the column once scrolled.
    const bool label = content->anchoredPosition().y <= 32;
    for (engine::GameObject* bank : {jinzhuObj.Get(), jinzhuFullObj.Get()})
        if (engine::Transform* child = bank ? bank->transform()->GetChild(2) : nullptr)
            child->gameObject()->SetActive(label);
    engine::Transform* right = RightUI ? RightUI->transform() : nullptr;
    engine::Transform* up = right ? right->GetChild(1) : nullptr;
    engine::Transform* down = right ? right->GetChild(2) : nullptr;
    // Up to four buttons need no scrolling. The position is reset to the top only on the switch to
    // Clamped, not on each later call, and both arrows go.
    if (n < 5) {
        if (scroll->movementType != engine::ScrollRect::MovementType::Clamped) {
            scroll->movementType = engine::ScrollRect::MovementType::Clamped;
            scroll->StopMovement();
            scroll->SetVerticalNormalizedPosition(1);
        }
        if (up) up->gameObject()->SetActive(false);
        if (down) down->gameObject()->SetActive(false);
        return;
    }
    scroll->movementType = engine::ScrollRect::MovementType::Elastic;
    const float at = scroll->verticalNormalizedPosition();
    // The normalized position is 1 at the top and 0 at the bottom. Elastic movement can overshoot
    // both ends, so the tests use ranges rather than equality.
    if (at <= 0) {
        if (up) up->gameObject()->SetActive(true);
        if (down) down->gameObject()->SetActive(false);
    } else {
        if (up) up->gameObject()->SetActive(at < 1);
        if (down) down->gameObject()->SetActive(true);
    }
}

// Moves the column to the next row boundary in the arrow's direction, so that it comes to rest on
// a whole button even when a drag left it between two.
void LevelSceneActivity::onScrollArrowClick(std::int32_t direct) {
    engine::ScrollRect* scroll = rightUiScroll.Get();
    engine::RectTransform* content = scroll ? scroll->content() : nullptr;
    if (!content) return;
    const int n = ActiveButtons(content);
    // Ends any leftover glide first, so it cannot carry the column away from the position set
    // below.
    scroll->StopMovement();
    const float y = content->anchoredPosition().y;
    // The row the column is aligned to, within 5 units, or -1 when it lies between rows.
    int k = -1;
    for (int i = 0; i < n; ++i)
        if (std::fabs(y - kPitch * static_cast<float>(i)) < 5) {
            k = i;
            break;
        }
    int target;
    if (direct == 1) {
        if (k >= 0) {
            target = k + 1;
        } else {
            // Between rows, down goes to the next boundary: at 2.4 pitches m is 2 and the target
            // is row 3. An offset above the first row matches nothing and keeps target 0.
            target = 0;
            for (int m = 0; m < n; ++m)
                if (kPitch * static_cast<float>(m) <= y && y < kPitch * static_cast<float>(m + 1)) {
                    target = m + 1;
                    break;
                }
        }
    } else if (direct == 0) {
        // Up first rounds to the row below and then steps back one: at 2.4 pitches k becomes 3 and
        // the target is row 2.
        if (k < 0) {
            for (int m = 0; m <= n; ++m)
                if (y <= kPitch * static_cast<float>(m)) {
                    k = m;
                    break;
                }
        }
        // Already at the top row, or no row was found, so there is nowhere to go up to.
        if (k - 1 < 0) return;
        target = k - 1;
    } else {
        return;
    }
    const float range = content->sizeDelta().y - kWindow;
    if (range <= 0) return;  // nothing to scroll: the column fits its window
    // Converts an offset from the top into the normalized position, where 1 is the top: an offset
    // of 150 in a range of 600 gives 0.75.
    scroll->SetVerticalNormalizedPosition((-kPitch * static_cast<float>(target)) / range + 1);
}

// Moves the bar from the stored earlier progress to the present one. It does nothing without an
// open task or once GetDailyTaskFetched is no longer 0.
void LevelSceneActivity::StartDailyTaskProgress() {
    auto& user = UserData::Instance();
    const std::int32_t index = user.GetDailyTaskIndex();
    if (!user.GetDailyTaskOpen() || index < 0 || user.GetDailyTaskFetched(index) != 0) return;
    const auto [progress, target] = user.CheckDailyProgress(index);
    const std::int32_t prev = user.GetDailyTaskPrevProgress(index, 1);
    // The old value is read before this line overwrites it. Saving before the animation starts
    // means that an interrupted animation does not leave the old progress stored.
    user.SaveDailyTaskPrevProgress(index, progress, 1);
    // Animates only a real gain on a bar that was not yet full. From 12 to 14 with a target of 10
    // the bar is simply set.
    if (prev < progress && prev < target) StartRoutine(DailyTaskProgressAnim(prev, progress, target));
    else SetFills(Fill(progress, target));
}

// Fills the bar in steps of 0.01 every 0.1 seconds: from 3 to 6 of 10 takes about three seconds.
engine::Routine LevelSceneActivity::DailyTaskProgressAnim(std::int32_t prevNum, std::int32_t targetNum,
                                                          std::int32_t endNum) {
    float a = Fill(prevNum, endNum);
    // Progress past the target shows as a full bar: filling on toward 20
    // bars would keep the completion light off for minutes.
    const float b = std::min(1.0f, Fill(targetNum, endNum));
    while (a < b) {
        SetFills(std::min(a, b));
        a += 0.01f;
        co_await engine::WaitForSeconds{0.1f};
    }
    // The light waits for the filling to end, and compares the raw counts rather than the capped
    // share.
    Show(dailyTaskLight.Get(), targetNum >= endNum);
}

// True while the three-way choice or the story scene's entry object is visible, parents included.
bool LevelSceneActivity::HoldsBackKey() { return Active(ThreeSelectObj.Get()) || Active(plotSceneInto.Get()); }

// ---- buttons ---------------------------------------------------------------------------

void LevelSceneActivity::ClickJinzhu() {
    Event("piggbank", "clickicon");
    Open("JinzhuWindow");
}

void LevelSceneActivity::ClickSignin() {
    Event("sign", "clickicon");
    Open("SigninWindow");
}

void LevelSceneActivity::ClickLiansheng() {
    // The window is opened asynchronously, so InitWinning can only be called from the callback. It
    // receives the base type, hence the cast and its test.
    UIManager::OpenUIAsync<LianshengWindow>([](UIWindowBase* w, const ObjectArray&) {
        if (auto* window = dynamic_cast<LianshengWindow*>(w)) window->InitWinning(false);
    });
}

void LevelSceneActivity::ClickADS() {
    auto& user = UserData::Instance();
    // While no video can be played the click ends here, before anything is logged.
    if (!user.GetCanPlayVideo()) return;
    Event("freereward", "clickicon");
    Event("freereward", "receive");
    static constexpr const char* kPlaces[] = {"adswindows1_1", "adswindows1_2", "adswindows1_3"};
    const std::int32_t videos = user.GetPlayVideoCountByADSWindow();
    // Three a day; the icon is gone after the third, and a fourth would pay nothing.
    if (videos > 2) return;
    // A false result ends the click before any video is shown.
    if (!LevelServices::Shop().DrawFreeRewards()) return;
    // The count picks the placement: none watched gives the first, one the second, two the third.
    // Any other value falls back to the first, which keeps the index inside the array.
    LevelServices::Shop().ShowRewardVideo(kPlaces[videos == 1 || videos == 2 ? videos : 0]);
}

void LevelSceneActivity::ClickDifficultLevel() {
    Event("challenge", "clickicon");
    Open("DifficultLevelWindow");
}

void LevelSceneActivity::ClickFacebookLike() {
    Event("facebook", "clickicon");
    engine::Log::Error(std::string("is weeke end ") + (UserData::Instance().IsWeekEnd() ? "True" : "False"));
    Open("FacebookLikeWindow");
}

void LevelSceneActivity::ClickLibao() {
    const std::int32_t id = UserPurchaseData::Instance().GetGiftBagID();
    // Only ids 1 to 6 lead to a window; others are ignored silently. Id 3 opens
    // "GiftBag10_3Window" and logs "october3".
    if (id < 1 || id > 6) return;
    const std::string n = std::to_string(id);
    LobbyServices::Windows().Open("GiftBag10_" + n + "Window");
    LobbyServices::Analytics().EventLog("october" + n, "clickicon");
}

// This handler and the seven after it only open their window and write no analytics line
// themselves.
void LevelSceneActivity::ClickDailyTask() { Open("DailyTaskWindow"); }
void LevelSceneActivity::ClicSpecialGift() { Open("GiftSpecialWindow"); }
void LevelSceneActivity::ClicSpecialGift2() { Open("SpecialGiftGoldWindow"); }
void LevelSceneActivity::ClicLiveGift() { Open("LiveGiftWindow"); }
void LevelSceneActivity::ClicNovicesGift() { Open("GiftNoviceWindow"); }
void LevelSceneActivity::ClicWeekEndGift() { Open("WeekEndGiftWindow"); }
void LevelSceneActivity::ClicMiniGarden() { Open("MiniGardenNewWindow"); }
void LevelSceneActivity::ClicPaintCarnival() { Open("PaintCarnivalWindow"); }

// The window writes the activity's Click line as it opens: this button is
// its only way in.
void LevelSceneActivity::ClickChristmasActivities() { Open("ChristmasActivitiesWindow"); }
void LevelSceneActivity::ClickChristmasGift() { Open("ChristmasGiftWindow"); }
void LevelSceneActivity::ClickNewYearGift() { Open("NewYearGiftWindow"); }

// This button and the kitchen's report the press to the guide before their window opens; the other
// handlers here do not.
void LevelSceneActivity::OnClickPetHouse() {
    LobbyServices::Guide().GuidClick();
    Open("PetWindow");
}

void LevelSceneActivity::ClicMyKitchen() {
    LobbyServices::Guide().GuidClick();
    Open("MysteriouskitchenWindow");
}
