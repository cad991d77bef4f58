/*
 * Runs developer commands by the name of the pressed button. A press goes first to the commands
 * that need no number; if that doesn't end the click, the number box is read and the name goes on
 * to the number commands. Those change the player's data and then, for all but the gift bag
 * command, the main scene is loaded again.
 */
#include "lobby/CDKWindow.h"

#include "data/UserData.h"
#include "data/UserPurchaseData.h"
#include "engine/Selectable.h"
#include "framework/ApplicationManager.h"
#include "framework/LanguageWindow.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "lobby/GameEntry.h"
#include "lobby/LobbyServices.h"
#include "lobby/RateWindows.h"

namespace {

// The advert place of the panel's test adverts.
constexpr const char* kNoPlace = "none";

void Restart() { GameEntry::ChangeScene(ApplicationManager::MainScene); }

}  // namespace

void CDKWindow::OnInit() {
    inputField = engine::Ref<engine::InputField>(GetInputField("inputField"));
    lobbyui::OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
    // Every command button passes its own name.
    engine::Transform* commands = gameObject()->transform()->Find("Panel/Commands");
    // Children without a Button are skipped, and a missing Commands node leaves the panel without
    // commands.
    for (int i = 0; commands && i < commands->childCount(); ++i) {
        engine::GameObject* go = commands->GetChild(i)->gameObject();
        auto* button = go->GetComponent<engine::Button>();
        if (!button) continue;
        const engine::Ref<CDKWindow> self(this);
        // The name is copied at this moment, so renaming the object later doesn't change its
        // command. The reference is checked at the press because the window may be gone by then.
        button->onClick.Add([self, name = go->name()] {
            if (CDKWindow* w = self.Get()) w->OnClickButton(name);
        });
    }
}

// "12" gives 12 with typed true, "abc" gives no value with typed true, and spaces alone count as
// an empty box. A missing input field is treated as empty too.
std::optional<std::int32_t> CDKWindow::Number(bool& typed) const {
    const std::string text = inputField ? inputField->text() : std::string();
    typed = !StringUtils::Trim(text).empty();
    return typed ? StringUtils::ParseInt(text) : std::nullopt;
}

// Returning false lets the click go on to the number box. AllProp with an empty box ends after
// adding the items; with 5 in the box the same click reaches NumberCommand, which matches no name
// and returns true, so the game restarts.
bool CDKWindow::PlainCommand(const std::string& name) {
    auto& user = UserData::Instance();
    if (name == "rate") {
        UIManager::OpenUIWindow<RateGuidWindow>();
        return false;
    }
    if (name == "ClearAll") {
        RecordManager::CleanAllRecord();
        user.InitUserData();
        Restart();
        LobbyServices::Story().ResetMissions();
        LanguageWindow::ResetLanguage();
        // True ends the click here, so a number left in the box is not read and Restart isn't
        // called a second time.
        return true;
    }
    if (name == "ClearTodySignin") {
        user.ClearTodySignin();
        return true;
    }
    if (name == "gaid") {
        LevelServices::Shop().UploadGaid();
        return true;
    }
    if (name == "plotReard") {
        LobbyServices::Story().OpenPlotGuide();
        OnClickClose();
        return true;
    }
    if (name == "AllProp") {
        // The ids are listed because they have a gap: 7 and 8 are not added.
        for (std::int32_t id : {1, 2, 3, 4, 5, 6, 9}) user.AddUserAllPropByID(id);
    } else if (name == "DelAllProp") {
        // Booster 9 stays as it is.
        for (std::int32_t id = 1; id <= 6; ++id) user.DelUseAllPropByID(id);
    } else if (name == "Interstitia") LevelServices::Shop().ShowInterstitial(kNoPlace);
    else if (name == "RewardVideo") LevelServices::Shop().ShowRewardVideo(kNoPlace);
    else if (name == "ADSWindow") user.DelADSWindow();
    return false;
}

bool CDKWindow::NumberCommand(const std::string& name, std::int32_t n) {
    auto& user = UserData::Instance();
    if (name == "huodonglibao") {
        // The panel closes before the gift window opens, whatever the number: 3 opens
        // "GiftBag10_3Window", 100 resets today's gift bag record, and other values only close the
        // panel.
        OnClickClose();
        if (n >= 1 && n <= 6) {
            LobbyServices::Windows().Open("GiftBag10_" + std::to_string(n) + "Window");
        } else if (n == 100) {
            UserPurchaseData::Instance().SetTodayBuyGiftBag(false);
            UserPurchaseData::Instance().SetTodayGiftBagID(0);
        }
        // False, because a restart would take away the window just opened.
        return false;
    }
    if (name == "Level") {
        // Written as they stand, so level n is the next to play.
        RecordManager::SaveRecord(UserData::c_table, "UserLevel", n - 1);
        // Both records get the same value: for 25 typed, each holds 24.
        RecordManager::SaveRecord(UserData::c_table, "UserLevelCache", n - 1);
    } else if (name == "Gold") {
        user.AddUserGold(n);
    } else if (name == "Life") {
        user.AddUserLife(n, "CDK");
    } else if (name == "StarNum") {
        // Adds one at a time, n calls in all. Zero or a negative number adds nothing, yet the game
        // still restarts.
        for (std::int32_t i = 0; i < n; ++i) user.AddUserStarBox();
    } else if (name == "JinZhu") {
        user.AddJinzhuGoldCDK(n);
    } else if (name == "YaoShi") {
        for (std::int32_t i = 0; i < n; ++i) user.AddXianshibaoxiangYaoshiNum();
    } else if (name == "ChampionLevel") {
        user.SetUserStageLevel(n);
    } else if (name == "pet") {
        user.AddPetFoodNum(n);
    } else if (name == "clearup") {
        user.AddUserTicket(n);
        // The tickets are also reported to analytics; the other number commands make no such call
        // here.
        LobbyServices::Analytics().PropLog("resget", "prop_get_cdkey", 99, n, true, "Ticket");
    } else if (name == "miniWIn") {
        user.AddMiniGardenWinNum(n);
        user.AddPaintColorWinNum(n);
        user.AddMyKitchenFoodInWin(n, 0);
    } else if (name == "toPlot") {
        LobbyServices::Story().PassToPlot(n);
        user.AddUserTicket(200);
        user.AddUserGold(2000);
    }
    // Also reached by a name that matched none of the branches.
    return true;
}

void CDKWindow::OnClickButton(const std::string& name) {
    // Nothing here may reach a player's game.
    if (ApplicationManager::appMode() != AppMode::Developing) return;
    if (PlainCommand(name)) return;
    bool typed = false;
    const std::optional<std::int32_t> n = Number(typed);
    // An empty box and a text that isn't a whole number both end the click without a change.
    if (!typed || !n) return;
    if (NumberCommand(name, *n)) Restart();
}
