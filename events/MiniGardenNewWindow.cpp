/*
 * Shows the six flower stages of the mini garden for the current win total. OnInit finds the
 * template's parts and wires the buttons; OnOpen reads the total afresh, asks StageOf for each
 * stage's text, picture and gift flag, and resets the guide, which opens by itself the first time.
 */
#include "events/MiniGardenNewWindow.h"

#include "data/UserData.h"
#include "engine/Log.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "level/PlayWindow.h"

namespace {
constexpr std::int32_t kEnds[6] = {3, 8, 16, 26, 38, 53};
// Wins needed within each stage. kEnds is their running sum, 3, 3 + 5 = 8, 8 + 8 = 16 and so on to
// 38 + 15 = 53, so changing one table means changing the other.
constexpr std::int32_t kSizes[6] = {3, 5, 8, 10, 12, 15};
}  // namespace

// k must be 1..6, since it indexes the tables unchecked.
MiniGardenNewWindow::Stage MiniGardenNewWindow::StageOf(std::int32_t k, std::int32_t total) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    const std::string size = std::to_string(kSizes[at]);
    const std::string picture = "UI/MiniGardenGiftWindow/pic_" + std::to_string(k);
    // The stage the total is in: the first whose end lies above it.
    int current = 6;
    // An end equal to the total counts as passed: at a total of 8 the first end above is 16, so
    // stage 3 is current, stages 1 and 2 read full and stages 4 to 6 show 0. From 53 up no end is
    // found, current stays 6 and all six read full.
    for (int s = 0; s < 6; ++s)
        if (kEnds[s] > total) {
            current = s;
            break;
        }
    if (static_cast<int>(at) < current) return {"<color=green>" + size + "/" + size + "</color>", picture + "a", false};
    const std::int32_t n = static_cast<int>(at) == current ? UserData::getCurrentNum(total) : 0;
    return {"<color=red>" + std::to_string(n) + "</color> <color=white>/ " + size + "</color>", picture, true};
}

void MiniGardenNewWindow::OnInit() {
    engine::GameObject* root = gameObject();
    guide.Find(root);
    for (int k = 1; k <= 6; ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        const std::string n = std::to_string(k);
        engine::GameObject* text = WeeklyGuide::FindNamed(root, "flowerText" + n);
        engine::GameObject* pic = WeeklyGuide::FindNamed(root, "flower" + n);
        flowerText[at] = engine::Ref<engine::Text>(text ? text->GetComponent<engine::Text>() : nullptr);
        flower[at] = engine::Ref<engine::Image>(pic ? pic->GetComponent<engine::Image>() : nullptr);
        libaoObj[at] = engine::Ref<engine::GameObject>(WeeklyGuide::FindNamed(root, "libaoObj" + n));
        tipObj.tips[at] = engine::Ref<engine::GameObject>(WeeklyGuide::FindNamed(root, "tipObj" + n));
    }
    const engine::Ref<MiniGardenNewWindow> self(this);
    const auto bind = [root, self](const std::string& name, std::function<void(MiniGardenNewWindow&)> f) {
        engine::GameObject* go = WeeklyGuide::FindNamed(root, name);
        auto* b = go ? go->GetComponent<engine::Button>() : nullptr;
        // A template without this button loses only that action; the rest are still wired.
        if (!b) {
            engine::Log::Error("MiniGardenNewWindow: no button ->" + name + "<-");
            return;
        }
        b->onClick.Add([self, f] {
            if (self) f(*self.Get());
        });
    };
    for (int k = 1; k <= 6; ++k) {
        bind("libaoObj" + std::to_string(k), [k](MiniGardenNewWindow& w) { w.OnClickTip(k); });
        bind("tipObj" + std::to_string(k), [](MiniGardenNewWindow& w) { w.OnClickHideHit(); });
    }
    bind("guideButtonObj", [](MiniGardenNewWindow& w) { w.OnClickShowGuide(); });
    bind("guideObj", [](MiniGardenNewWindow& w) { w.OnClicCloseGuide(); });
    bind("playBtn", [](MiniGardenNewWindow& w) { w.OnClickPlay(); });
    bind("CloseBtn", [](MiniGardenNewWindow& w) { w.OnClickClose(); });
}

void MiniGardenNewWindow::OnOpen() {
    winNum = UserData::Instance().GetMiniGardenWinNum();
    // A negative total leaves the rows as they were.
    if (winNum >= 0)
        for (int k = 1; k <= 6; ++k) {
            const std::size_t at = static_cast<std::size_t>(k - 1);
            const Stage s = StageOf(k, winNum);
            levelui::SetText(flowerText[at].Get(), s.text);
            if (engine::Image* pic = flower[at].Get()) pic->SetSprite(s.picture);
            levelui::SetActive(libaoObj[at].Get(), s.gift && winNum <= 52);
        }
    for (auto& img : {guide.guideImg, guide.guideImg2, guide.guideImg3})
        if (engine::Image* i = img.Get()) i->gameObject()->SetActive(false);
    levelui::SetActive(guide.continueObj.Get(), false);
    if (guide.isHidenGuiden) levelui::SetActive(guide.guideObj.Get(), false);
    if (!RecordManager::GetBoolRecord("DailyTaskData", "GuideFOrMiniGardenIsOpen", false)) {
        // Saved before the guide shows, so leaving early does not bring it back at the next
        // opening.
        RecordManager::SaveRecord("DailyTaskData", "GuideFOrMiniGardenIsOpen", true);
        OnClickShowGuide();
    }
}

void MiniGardenNewWindow::OnClickShowGuide() { guide.Show(*this, true); }
void MiniGardenNewWindow::OnClicCloseGuide() { guide.Close(); }

void MiniGardenNewWindow::OnClickTip(std::int32_t index) {
    // Callers count tips from 1, the array from 0; an index outside 1..6 is passed on as 6, one
    // past the last tip set in OnInit.
    tipObj.Show(index >= 1 && index <= 6 ? static_cast<std::size_t>(index - 1) : 6, kTipTime);
}

void MiniGardenNewWindow::OnClickHideHit() { tipObj.Hide(); }

void MiniGardenNewWindow::OnClickPlay() { UIManager::OpenUIWindow<PlayWindow>(); }
