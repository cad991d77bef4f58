/*
 * Celebrates a finished plot: its name appears letter by letter over the room's picture, then the
 * player chooses to view the room or go on. OnOpen measures the letters and starts showTitle,
 * which places them, launches one CreateText for each and finally shows the buttons. The choice
 * travels back through the `chosen` callback, which OpenPuzzleUnlock stores. Choose and OnClose
 * both empty that callback as they call it, so the waiting story hears exactly one answer.
 */
#include "story/PuzzleUnlockUIWindow.h"

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageWindow.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "story/MissionMgr.h"
#include "story/PlotGuideWindow.h"
#include "story/PlotMgr.h"
#include "story/PlotTables.h"
#include "story/PuzzleUIWindow.h"

void PlotHooks::OpenPuzzleUnlock(std::int32_t /*plot*/, std::function<void(std::int32_t)> chosen) {
    auto* window = UIManager::OpenUIWindow<PuzzleUnlockUIWindow>();
    if (!window) {
        // Without its window the story still goes on to the next room.
        if (chosen) chosen(2);
        return;
    }
    // Stored only after the window has been opened, so OnInit and OnOpen must not count on it.
    window->chosen = std::move(chosen);
}

void PuzzleUnlockUIWindow::OnInit() {
    text = engine::Ref<engine::GameObject>(GetObject("text"));
    textParent = engine::Ref<engine::GameObject>(GetObject("textParent"));
    background = engine::Ref<engine::RawImage>(GetRawImage("background"));
    if (engine::GameObject* j = GetObject("jiesuo")) jiesuo = engine::Ref<engine::Animator>(j->GetComponent<engine::Animator>());
    btnTrs = engine::Ref<engine::GameObject>(GetObject("btnTrs"));
    btnVrs = engine::Ref<engine::GameObject>(GetObject("btnVrs"));
    PuzzleUnlock_btn = engine::Ref<engine::Text>(GetText("PuzzleUnlock_btn"));
    const engine::Ref<PuzzleUnlockUIWindow> self(this);
    if (auto* b = GetButton("btnVrs"))
        b->onClick.Add([self] {
            if (self) self->OnViewClick();
        });
    if (auto* b = GetButton("btnTrs"))
        b->onClick.Add([self] {
            if (self) self->OnReturnClick();
        });
}

void PuzzleUnlockUIWindow::OnOpen() {
    MissionMgr& story = MissionMgr::Instance();
    // The plot just finished is the one before the current. When the whole story is done, the map
    // count takes that place, as it includes the end card: 12 cards give plot 11.
    const std::int32_t q = story.IsFinish() ? UserData::GetMapCount() : story.GetCurPoltID();
    finished_ = q - 1;
    PlotMgr::SendPlotStep(37);
    // The background shows the house page's own texture; without a page the window still opens.
    if (PlotMgr* page = PlotMgr::Instance(); page && background) background->SetRenderTexture(page->plotTex());
    AudioPlayManager::PlaySFX2D(
        data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::ui_painting_title, data::AudioType::name));
    // Hidden until the title is out, so the player cannot choose before showTitle allows it.
    levelui::SetActive(btnTrs.Get(), false);
    levelui::SetActive(btnVrs.Get(), false);

    const std::string name = plottables::List("A" + std::to_string(finished_),
                                              static_cast<data::PlotListType>(LanguageWindow::GetPlotListType()));
    std::vector<std::string> letters;
    // DecodeUtf8 moves `pos` past one whole character, so a letter of several bytes stays in one
    // piece.
    for (std::size_t pos = 0; pos < name.size();) {
        std::string letter;
        StringUtils::AppendUtf8(letter, StringUtils::DecodeUtf8(name, pos));
        letters.push_back(std::move(letter));
    }
    // The template measures each letter in turn.
    std::vector<float> widths;
    float sum = 0;
    engine::Text* probe = text ? text->GetComponent<engine::Text>() : nullptr;
    for (const std::string& letter : letters) {
        float w = 0;
        if (probe) {
            probe->SetText(letter);
            // Widths come from the template's own font and size, which the copies share. At font
            // size 40 a space counts as 12.
            w = probe->preferredWidth();
            // A space alone measures nothing, yet the title must keep its gap.
            if (w <= 0 && letter == " ") w = static_cast<float>(probe->fontSize()) * 0.3f;
        }
        widths.push_back(w);
        sum += w;
    }
    // The starting edge for the row. Letters 40 and 20 wide sum to 60 and give -50.
    nowX = -20 - sum / 2;
    // Only now may the template go, since it has served as the measure; its copies therefore start
    // inactive.
    levelui::SetActive(text.Get(), false);
    StartRoutine(showTitle(std::move(letters), std::move(widths)));
}

engine::Routine PuzzleUnlockUIWindow::showTitle(std::vector<std::string> letters, std::vector<float> widths) {
    co_await engine::WaitForSeconds{1};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        float centre;
        if (i == 0) {
            centre = nowX + widths[0];
        } else {
            // From here `nowX` is the last letter's centre. Half of each neighbour's width makes
            // the letters touch: with widths 40 and 20 and a first centre of -10, the second edge
            // is 10 and its centre 20.
            nowX += widths[i - 1] / 2;
            centre = nowX + widths[i] / 2;
        }
        nowX = centre;
        // The routines all start together, and the stagger comes from the delay inside each one.
        StartRoutine(CreateText(static_cast<std::int32_t>(i), centre, letters[i]));
    }
    co_await engine::WaitForSeconds{1};
    levelui::SetActive(btnTrs.Get(), true);
    levelui::SetActive(btnVrs.Get(), true);
}

engine::Routine PuzzleUnlockUIWindow::CreateText(std::int32_t i, float centre, std::string letter) {
    co_await engine::WaitForSeconds{0.2f};
    // Letter 0 appears after 0.2 seconds, letter 10 after 0.6.
    co_await engine::WaitForSeconds{static_cast<float>(i) * 0.04f};
    engine::GameObject* tmpl = text.Get();
    engine::GameObject* parent = textParent.Get();
    // Checked after the waits, because the window's objects may have gone in the meantime.
    if (!tmpl || !parent) co_return;
    engine::GameObject* copy = engine::Instantiate(*tmpl, parent->transform());
    if (!copy) co_return;
    // Remembered so that OnClose can destroy it.
    list.emplace_back(copy);
    copy->transform()->SetLocalPosition({centre, 0, 0});
    copy->SetActive(true);
    if (auto* t = copy->GetComponent<engine::Text>()) t->SetText(letter);
    // A short pop: up to 1.4 times the size in 0.18 seconds, then quickly back to normal.
    engine::Tweens::Sequence(copy)
        .Append(engine::Tweens::Scale(copy->transform(), engine::Vec3{1.4f, 1.4f, 0}, 0.18f))
        .Append(engine::Tweens::Scale(copy->transform(), engine::Vec3{1, 1, 0}, 0.03f));
}

void PuzzleUnlockUIWindow::Update() {
    engine::Animator* a = jiesuo.Get();
    // A normalized time of 1 means the current state has played through once, so the opening
    // animation hands over to the light state.
    if (a && a->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1) a->Play(kLightState);
}

void PuzzleUnlockUIWindow::Choose(std::int32_t choice) {
    // The page gets the choice before the callback runs, so the callback can already read it
    // there.
    if (PlotMgr* page = PlotMgr::Instance()) page->compStatu = choice;
    // Emptied before the call, so the close that follows finds nothing left to report.
    if (auto done = std::exchange(chosen, nullptr)) done(choice);
}

void PuzzleUnlockUIWindow::OnViewClick() {
    // Must come before closing: OnClose would otherwise answer 2 on the player's behalf.
    Choose(1);
    OnClickClose();
}

void PuzzleUnlockUIWindow::OnReturnClick() {
    Choose(2);
    OnClickClose();
    // The guide opens after this window has been told to close, and only while its record is
    // unset.
    if (!RecordManager::GetBoolRecord("DailyTaskData", "GuideFOrPlotIsOpen", false))
        UIManager::OpenUIWindow<PlotGuideWindow>();
}

void PuzzleUnlockUIWindow::OnClose() {
    // The letters are copies made for this showing, so the next one starts with an empty row.
    for (auto& letter : list)
        if (engine::GameObject* go = letter.Get()) engine::Destroy(go);
    list.clear();
    // The texture belongs to the house page; the window only drops its hold on it.
    if (background) background->SetRenderTexture(nullptr);
    // Gone without a choice (the scene went): whoever waits goes on.
    if (auto done = std::exchange(chosen, nullptr)) done(2);
}

engine::Routine PuzzleUnlockUIWindow::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    return ImmediateWindowAnim(this, std::move(c), std::move(cb), std::move(objs));
}
engine::Routine PuzzleUnlockUIWindow::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    return ImmediateWindowAnim(this, std::move(c), std::move(cb), std::move(objs));
}
engine::Routine PuzzleUnlockUIWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    return ImmediateWindowAnim(this, std::move(c), std::move(cb), std::move(objs));
}
