#pragma once
// The lobby's controller, on the root object of the scene "LevelScene": the
// top bar with lives (and the time to the next one, or the unlimited lives'
// time left), gold and the story's tickets, the level label and the Play
// button, which opens the play window, or the lives window with no life left.
// Once per frame it regenerates lives (not while unlimited lives run) and
// shows them, and it sends the lobby's breathing beat to the animated buttons.
//
// Template properties: paths of "Top_GoldText", "Top_TicketText", "Top_LifeText",
// "Top_LifeStateText", "Mian_UserLevelText" (texts), "lifeIcon",
// "lifeIconInfiniteLife", "PlayButton" (with ButtonAnimation), "topTrs" (the
// top bar) and "contentTrs" (the pages' area); the bottom bar: "scrollView"
// (the paged view's object), "rectDownCell" and "downBtns" (five paths each,
// in page order), "downBtnSprite" (ten sprites: page i's button plain at 2i,
// chosen at 2i+1) and "slider" (the page indicator); "ticketButton" (the
// ticket counter's button); "Top_TipText" (the top bar's short tip);
// "addLifeButton", "addGoldButton", "settingButton", "starBoxButton",
// "magicBoxButton"; the shop page's "shopTitle", "shopContent",
// "shopScrollView" and the team page's "createTeamViewImage", scaled down on
// short screens.
#include <cstdint>
#include <string>
#include <vector>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "framework/Timer.h"
#include "level/LevelUI.h"

class LevelScrollView;

class LevelScene : public engine::Behaviour {
public:
    enum class EMPage : std::int32_t { Shop = 0, LifeBox = 1, Main = 2, Team = 3, Rank = 4, none = 5 };
    // Seconds between two beats of the breathing buttons.
    static constexpr float kBeat = 1.2f;
    // How far the pages' area is lowered on tall screens.
    static constexpr float fShiPeiY = 35;

    static LevelScene* Instance() { return s_instance.Get(); }

    engine::Ref<engine::Text> Top_GoldText, Top_TicketText, Top_LifeText, Top_LifeStateText, Mian_UserLevelText,
        Top_TipText;
    engine::Ref<engine::GameObject> lifeIcon, lifeIconInfiniteLife, PlayButton, topTrs, contentTrs;
    engine::Ref<engine::GameObject> shopTitle, shopContent, shopScrollView, createTeamViewImage;
    // A hint arrow at the house page's button, shown by the story tutorial.
    engine::Ref<engine::GameObject> task_arrow_ur;
    std::vector<engine::Ref<engine::RectTransform>> rectDownCell;
    std::vector<engine::Ref<engine::GameObject>> downBtns;
    std::vector<std::string> downBtnSprite;
    engine::Ref<engine::Slider> slider;
    engine::Ref<LevelScrollView> scrollView;
    EMPage selectBtnIndex = EMPage::none;
    bool onNewUserGuiding = false;
    // The lobby's buttons take presses once its entry has run.
    bool initEnd = false;

    bool isCanClickBtn() const { return initEnd; }
    // LevelSceneBtn.PlayGame: the Play button.
    void OnClickPlay();
    // Lays the bar and the pages out for the screen's height.
    void SetScale();
    // The top bar and the level label, as the lobby opens.
    void InitUserData();
    // The hard level's coins the gold counter left out for the entry to fly
    // in (0 when none); taking them clears them.
    std::int32_t TakeHeldHardGold() { return std::exchange(heldHardGold_, 0); }
    // The Play label's outline and shadow colours for the level reached.
    void SetPlayLabelColours();
    void ShowGold();
    void ShowTicket();
    void ShowLives();

    // Marks the bottom button of `index` as chosen (wide cell, raised, its
    // label shown) and moves the page indicator.
    void SelectBtn(EMPage index, bool immediatly);
    // Shows a page through the paged view.
    void ChangePage(EMPage page);
    // The paged view's report of a page change, handed to the house page.
    void OnScrollViewChangePageCallback(std::int32_t page);
    // The bottom buttons (LevelSceneBtn).
    void ClickShop();
    void ClickLive();
    void ClickHome();
    void ClickTeam();
    void ClickLeaderboard();
    // The ticket counter: the ticket tip.
    void OnTicketClickCB();
    // The top bar's "+" buttons, the settings and the two chests.
    void ClickAddLife();
    void ClickAddGold();
    void ClickSetting();
    void ClickStarBox();
    void ClickMagicBox();
    // The tip's short flight over the top bar (lives are full or unlimited).
    void ShowTopTip();
    // The other way into a level (the lobby's tutorials): as the Play
    // button, keyed by the reached level, without its sound and lock.
    void PlayGame();
    // The back key (Escape): the top window of the Normal layer closes as on
    // its close button, unless it is one that must not be left that way;
    // with nothing open the game asks whether to leave. `developerKey`: the
    // developer's Q, which also closes the cloud-save choice.
    void OnBackKey(bool developerKey = false);
    // The developer buttons: the panel (CDKWindow) and the instant win of
    // the next level, which runs the after-win sequence at once.
    void ClickTest();
    void ClickWin();

    // The level label's text for the player's state now.
    static std::string LevelLabel();

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void OnGoldChange(const ObjectArray&) { ShowGold(); }
    std::int32_t heldHardGold_ = 0;
    void OnLifeChange(const ObjectArray&) { ShowLives(); }
    void OnTicketChange(const ObjectArray&) { ShowTicket(); }
    // Step 9 of the start: the new player's opening, or the lobby's music.
    void StartOpeningOrMusic();
    // Steps 2 and 6 of the start: the visit's analytics and the debug line.
    void LogVisit();
    void BindButton(const std::string& path, void (LevelScene::*handler)());
    // A decoration step plays on the house page.
    bool HousePloting() const;
    // The developer's keys: Q as the back key, T a 3-star win.
    void DeveloperKeys();
    // Counts a won level as the win window books it and starts the lobby's
    // after-win sequence.
    static void WinNow();
    std::string goldPath_, ticketPath_, lifePath_, lifeStatePath_, levelPath_, lifeIconPath_, infinitePath_, playPath_,
        topPath_, contentPath_, scrollPath_, sliderPath_, ticketButtonPath_, tipPath_, addLifePath_, addGoldPath_, settingPath_,
        starBoxPath_, magicBoxPath_, shopTitlePath_, shopContentPath_, shopScrollPath_, teamImagePath_,
        arrowPath_;
    std::vector<std::string> cellPaths_, btnPaths_;
    float beat_ = 0;
    int beatGroup_ = 0;
    static inline StaticInstance<LevelScene> s_instance;
};
