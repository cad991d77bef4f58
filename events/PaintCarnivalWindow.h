#pragma once
// The paint carnival, a weekly event on Monday and Tuesday: the week's wins
// reveal a painting stage by stage; six stages end at 3, 8, 16, 26, 38 and
// 53 wins, each with a gift. The window shows the page of three stages the
// total is on (stages 1 to 3 until 16 wins, then 4 to 6), its bar, icons,
// texts and tips, the time left, a guide and the play button.
//
// Opening pays every stage end reached and not yet paid, in stage order,
// with its disarm, in one write group before any animation; the gift that
// flies in and opens only shows the last of them. A game closed during the
// show has lost nothing and pays nothing again.
//
// Children (template "UI/PaintCarnivalWindow/PaintCarnivalWindow"):
// paintImage, jdt1 (filled), libaoObj1..3 (buttons: their stage's tip),
// text1..3, tipObj1..6, paintCountTimeText, adEndGameObj, rewardObjs with
// rewardObj1..6, giftContinueObj (a button: the tap on the opened gift),
// UIMask, playBtn, CloseBtn and the guide's parts (guideObj, guideImg..3,
// row1, row2, continueObj, guideButtonObj). Template properties:
// "bgSprites" (the painting's six stages) and "libaoSprites" (each icon
// unfinished, then finished).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "events/WeeklyGuide.h"
#include "framework/Timer.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyServices.h"

class PaintCarnivalWindow : public WeeklyGiftWindow, public LobbyBackKeyHandler {
public:
    static constexpr const char* kTable = "GameData";
    static constexpr float kTipTime = 1.25f;

    // Stage 1..6 of a stage-end total (3, 8, 16, 26, 38, 53), else 0.
    static std::int32_t StageOfEnd(std::int32_t end);
    // The gift of a stage: booster ids and minutes of unlimited lives.
    struct Gift {
        std::vector<std::int32_t> boosters;
        std::int32_t lifeMinutes = 0;
    };
    static Gift GiftOf(std::int32_t stage);
    // What the page shows for a total: which icons are finished (nullopt
    // below 0: unchanged), the painting stage (-1 hidden), the three texts
    // and the bar.
    struct Page {
        std::optional<std::array<bool, 3>> finished;
        std::int32_t painting = -1;
        std::array<std::string, 3> texts;
        float fill = 0;
    };
    static Page PageOf(std::int32_t total);

    WeeklyGuide guide;
    engine::Ref<engine::Image> paintImage, jdt1;
    std::array<engine::Ref<engine::Image>, 3> libaoObj{};
    std::array<engine::Ref<engine::Text>, 3> text{};
    std::array<engine::Ref<engine::GameObject>, 6> rewardObj{};
    // tipObj1..6.
    WeeklyTips tipObj;
    engine::Ref<engine::Text> paintCountTimeText;
    engine::Ref<engine::GameObject> adEndGameObj, rewardObjs, giftContinueObj, UIMask;
    std::vector<std::string> bgSprites, libaoSprites;
    float currentFillAmount = 0;

    std::int32_t winNum = 0;
    std::int32_t code = 0;
    bool isCanClickColse = true;
    bool isCanClik = false;
    std::string libaoIndex = "libao1", libaoOpenIndex = "open1";
    engine::Ref<engine::GameObject> animlibao, animlibaoTitle;

    void OnClickShowLibao();
    void OnClickShowGuide();
    void OnClicCloseGuide();
    void OnClickTip(std::int32_t index);
    // Hides the six tips and cancels the tips' own timer, no other step.
    void OnClickHideHit();
    void OnClickPlay();
    void OnClickCloseWindow();
    bool OnLobbyBackKey() override;

    void Load(const nlohmann::json& props) override;
    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;

protected:
    void Update() override;

private:
    void DrawPage(std::int32_t total);
    // Pays what is owed; the last stage end paid, 0 when none.
    std::int32_t PayOwed();
    engine::Routine GiftSequence();
    engine::Routine GiftOpened();
    engine::Routine AfterTap();
    void BoxDone(const std::string& animation);
    engine::Routine DropFireworks();
};
