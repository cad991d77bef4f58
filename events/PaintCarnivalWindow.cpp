/*
 * Shows a week's painting event as two pages of three stages and plays the gift for finished
 * stages. OnOpen draws the page, has PayOwed credit what is owed, then starts the show:
 * GiftSequence flies a box in, BoxDone plays it closed and opening, GiftOpened shows the reward,
 * and the player's tap leads through OnClickShowLibao to AfterTap. isCanClickColse holds back
 * closing, playing and the guide during the show, and isCanClik tells when the tap counts. winNum
 * starts as the week's total and becomes the last paid stage's end once a gift plays.
 */
#include "events/PaintCarnivalWindow.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "level/PlayWindow.h"

namespace {

namespace T = engine::Tweens;
using weekly::Kill;
using weekly::SkeletonOf;
using weekly::Sound;

// Running totals at which the stages end; the sizes below are the gaps between them, such as 16 -
// 8 = 8 for stage 3. PageOf repeats these bounds as plain numbers, so all three have to change
// together.
constexpr std::int32_t kEnds[6] = {3, 8, 16, 26, 38, 53};
constexpr std::int32_t kSizes[6] = {3, 5, 8, 10, 12, 15};
constexpr const char* kIcon = "LevelScene/GivePropsUI2";
constexpr const char* kLight = "FXPre/UI/fx_icon_reward_daoju_light/fx_icon_reward_daoju_light";
constexpr const char* kTitleFx = "FXPre/UI/fx_ui_yanliao/fx_ui_biaoti/fx_ui_biaoti";
constexpr const char* kBoxFx = "FXPre/UI/fx_ui_yanliao/fx_ui_libao_yanliao/fx_ui_libao_yanliao";

// Green is for a stage already finished and Red for one still to come, both showing the stage's
// size. Counting is for the stage in progress: 2 of 5 reads "2 / 5".
std::string Green(std::int32_t n) { return "<color=green>" + std::to_string(n) + "</color>"; }
std::string Red(std::int32_t n) { return "<color=red>" + std::to_string(n) + "</color>"; }
std::string Counting(std::int32_t n, std::int32_t size) {
    return "<color=red>" + std::to_string(n) + "</color> <color=white>/ " + std::to_string(size) + "</color>";
}

}  // namespace

// ---- the stages ---------------------------------------------------------------------------------------

std::int32_t PaintCarnivalWindow::StageOfEnd(std::int32_t end) {
    // Matches the exact ends only: 16 gives stage 3, while 17 gives 0, for which GiftOf returns an
    // empty gift.
    for (int s = 0; s < 6; ++s)
        if (kEnds[s] == end) return s + 1;
    return 0;
}

PaintCarnivalWindow::Gift PaintCarnivalWindow::GiftOf(std::int32_t stage) {
    // Booster ids, one of each, and minutes of unlimited lives. Stage 4 gives boosters 1 and 2 and
    // 15 minutes.
    switch (stage) {
        case 1: return {{}, 15};
        case 2: return {{2}, 0};
        case 3: return {{1, 2}, 0};
        case 4: return {{1, 2}, 15};
        case 5: return {{1, 2, 3}, 15};
        case 6: return {{1, 2, 3, 4}, 0};
        default: return {};
    }
}

PaintCarnivalWindow::Page PaintCarnivalWindow::PageOf(std::int32_t w) {
    // Works out all that the window shows for a total, without touching the window. Totals up to
    // 15 belong to the first page, those from 16 to the second.
    Page p;
    const std::int32_t n = UserData::getCurrentNum(w);
    // A negative total leaves finished unset, and DrawPage then keeps the box icons as they are.
    if (w >= 0) {
        // Counts the finished boxes of the current page, not of the week: 15 gives 2, 16 gives 0
        // because the page has turned, and 30 gives 1.
        const int done = w >= 53 ? 3 : w >= 38 ? 2 : w >= 26 ? 1 : w >= 16 ? 0 : w >= 8 ? 2 : w >= 3 ? 1 : 0;
        p.finished = std::array<bool, 3>{done > 0, done > 1, done > 2};
    }
    // With 10 wins the texts are a green 3, a green 5 and the running count out of 8.
    if (w <= 2) p.texts = {Counting(n, kSizes[0]), Red(5), Red(8)};
    else if (w <= 7) p.texts = {Green(3), Counting(n, kSizes[1]), Red(8)};
    else if (w <= 15) p.texts = {Green(3), Green(5), Counting(n, kSizes[2])};
    else if (w <= 25) p.texts = {Counting(n, kSizes[3]), Red(12), Red(15)};
    else if (w <= 37) p.texts = {Green(10), Counting(n, kSizes[4]), Red(15)};
    else if (w <= 52) p.texts = {Green(10), Green(12), Counting(n, kSizes[5])};
    else p.texts = {Green(10), Green(12), Green(15)};
    // The painting is that of the last finished stage: 5 wins give index 0, 10 give 1. Below 3
    // wins there is none, and -1 hides the picture.
    p.painting = w <= 2 ? -1 : w <= 7 ? 0 : w <= 15 ? 1 : w <= 25 ? 2 : w <= 37 ? 3 : w <= 52 ? 4 : 5;
    // A float, so the divisions below keep their fractions.
    const float f = static_cast<float>(w);
    // The bar covers one page, with its boxes at about 0.37, 0.67 and 1. With 8 wins it is 5 /
    // 16.7 + 0.37 = 0.67, with 15 wins 7 / 24 + 0.67 = 0.96, and at 16 it starts again from 0. The
    // offsets make each piece go on about where the one before it ended.
    if (w > 53) p.fill = 1;
    else if (w >= 39) p.fill = (f - 38) / 45.4f + 0.67f;
    else if (w >= 27) p.fill = (f - 26) / 40 + 0.37f;
    else if (w >= 16) p.fill = (f - 16) / 10 * 0.375f;
    else if (w >= 9) p.fill = (f - 8) / 24 + 0.67f;
    else if (w >= 4) p.fill = (f - 3) / 16.7f + 0.37f;
    else p.fill = f / 3 * 0.375f;
    return p;
}

// ---- set-up -------------------------------------------------------------------------------------------

void PaintCarnivalWindow::Load(const nlohmann::json& props) {
    UIWindowBase::Load(props);
    // Indexed by Page::painting; libaoSprites holds two pictures for each box, the unfinished one
    // first.
    bgSprites = levelui::PathListProp(props, "bgSprites");
    libaoSprites = levelui::PathListProp(props, "libaoSprites");
}

void PaintCarnivalWindow::OnInit() {
    engine::GameObject* root = gameObject();
    const auto obj = [root](const std::string& n) { return engine::Ref<engine::GameObject>(WeeklyGuide::FindNamed(root, n)); };
    const auto image = [root](const std::string& n) {
        engine::GameObject* go = WeeklyGuide::FindNamed(root, n);
        return engine::Ref<engine::Image>(go ? go->GetComponent<engine::Image>() : nullptr);
    };
    const auto label = [root](const std::string& n) {
        engine::GameObject* go = WeeklyGuide::FindNamed(root, n);
        return engine::Ref<engine::Text>(go ? go->GetComponent<engine::Text>() : nullptr);
    };
    guide.Find(root);
    paintImage = image("paintImage");
    jdt1 = image("jdt1");
    paintCountTimeText = label("paintCountTimeText");
    adEndGameObj = obj("adEndGameObj");
    rewardObjs = obj("rewardObjs");
    giftContinueObj = obj("giftContinueObj");
    UIMask = obj("UIMask");
    // Three boxes and texts serve both pages, while the tips and reward pictures exist once for
    // each of the six stages.
    for (int k = 1; k <= 3; ++k) {
        libaoObj[static_cast<std::size_t>(k - 1)] = image("libaoObj" + std::to_string(k));
        text[static_cast<std::size_t>(k - 1)] = label("text" + std::to_string(k));
    }
    for (int k = 1; k <= 6; ++k) {
        tipObj.tips[static_cast<std::size_t>(k - 1)] = obj("tipObj" + std::to_string(k));
        rewardObj[static_cast<std::size_t>(k - 1)] = obj("rewardObj" + std::to_string(k));
    }
    const engine::Ref<PaintCarnivalWindow> self(this);
    // Finds the button by name and ties it to a handler that runs only while the window still
    // exists. A missing button is logged and the rest are still bound.
    const auto bind = [root, self](const std::string& name, std::function<void(PaintCarnivalWindow&)> f) {
        engine::GameObject* go = WeeklyGuide::FindNamed(root, name);
        auto* b = go ? go->GetComponent<engine::Button>() : nullptr;
        if (!b) {
            engine::Log::Error("PaintCarnivalWindow: no button ->" + name + "<-");
            return;
        }
        b->onClick.Add([self, f] {
            if (self) f(*self.Get());
        });
    };
    // Passes the box's place on the page; OnClickTip turns it into a stage.
    for (int k = 1; k <= 3; ++k) bind("libaoObj" + std::to_string(k), [k](PaintCarnivalWindow& w) { w.OnClickTip(k); });
    for (int k = 1; k <= 6; ++k) bind("tipObj" + std::to_string(k), [](PaintCarnivalWindow& w) { w.OnClickHideHit(); });
    bind("giftContinueObj", [](PaintCarnivalWindow& w) { w.OnClickShowLibao(); });
    bind("guideButtonObj", [](PaintCarnivalWindow& w) { w.OnClickShowGuide(); });
    bind("guideObj", [](PaintCarnivalWindow& w) { w.OnClicCloseGuide(); });
    bind("playBtn", [](PaintCarnivalWindow& w) { w.OnClickPlay(); });
    bind("CloseBtn", [](PaintCarnivalWindow& w) { w.OnClickCloseWindow(); });
}

// ---- opening and paying --------------------------------------------------------------------------------

void PaintCarnivalWindow::OnOpen() {
    // Puts away whatever an earlier gift may have left on show, so that the opening starts from a
    // plain page.
    levelui::SetActive(UIMask.Get(), false);
    levelui::SetActive(giftContinueObj.Get(), false);
    if (engine::GameObject* parent = adEndGameObj.Get())
        for (int i = 0; i < parent->transform()->childCount(); ++i) engine::Destroy(parent->transform()->GetChild(i)->gameObject());
    levelui::SetActive(rewardObjs.Get(), false);
    for (auto& r : rewardObj) levelui::SetActive(r.Get(), false);
    // A tap does not count until GiftOpened has shown the reward.
    isCanClik = false;

    auto& user = UserData::Instance();
    winNum = user.GetPaintColorWinNum();
    code = RecordManager::GetIntRecord(kTable, "PaintColorRewardIsOpen_" + std::to_string(UserData::GetCurrentWeek()), 0);
    levelui::SetActive(guide.continueObj.Get(), false);
    // The key carries no week, so the guide opens by itself only once.
    if (!RecordManager::GetBoolRecord(kTable, "GuideFOrPaintColorIsOpen", false)) {
        RecordManager::SaveRecord(kTable, "GuideFOrPaintColorIsOpen", true);
        guide.Show(*this);
    }
    // Must come before the gift, as it sets currentFillAmount, from which the dip below is taken.
    DrawPage(winNum);

    // Outside the event the page is still drawn, but nothing is paid or played.
    if (!user.GetPaintColorIsOpen()) return;
    const std::int32_t last = PayOwed();
    if (last <= 0) return;
    // The gifts are already credited here. The lock protects the show only, and AfterTap lifts it.
    isCanClickColse = false;
    levelui::SetActive(UIMask.Get(), true);
    // All owed stages are paid, but one box is played, for the last of them. With 3 and 8 owed,
    // last is 8, stage 2, so box 2 with "libao2" and "open2". Stage 5 also gives box 2, as the
    // second page uses the same three boxes.
    winNum = last;
    const std::int32_t box = (StageOfEnd(last) - 1) % 3 + 1;
    libaoIndex = "libao" + std::to_string(box);
    libaoOpenIndex = "open" + std::to_string(box);
    // The bar dips and the painting pales while the gift plays.
    if (engine::Image* bar = jdt1.Get()) bar->SetFillAmount(std::max(currentFillAmount - 0.082f, 0.0f));
    if (engine::Image* pic = paintImage.Get()) pic->SetColor({1, 1, 1, 0.25f});
    StartRoutine(GiftSequence());
}

std::int32_t PaintCarnivalWindow::PayOwed() {
    auto& user = UserData::Instance();
    std::vector<std::int32_t> paid;
    // What is owed is read, credited and marked as paid in one write group, so a gift and its mark
    // are stored together and the next opening does not pay it again.
    RecordManager::WriteGroup([&] {
        paid = user.GetPaintColorGiftsOwed();
        if (paid.empty()) return;
        for (std::int32_t end : paid) {
            const Gift gift = GiftOf(StageOfEnd(end));
            for (std::int32_t id : gift.boosters) user.AddUserPropByID(id, 1);
            if (gift.lifeMinutes > 0) user.AddInfiniteLifeTime(static_cast<float>(gift.lifeMinutes));
        }
        // Takes the end listed last, the same one that OnOpen receives and plays.
        user.SavePaintColorGiftsPaid(paid.back());
    });
    // Logged after the group, so the log names only boosters already credited.
    for (std::int32_t end : paid)
        for (std::int32_t id : GiftOf(StageOfEnd(end)).boosters)
            LevelServices::Shop().OndelPropLog("resget", "prop_get_sketching", id, 1, true, "Prop");
    // No stage ends at 0, so 0 can stand for nothing owed.
    return paid.empty() ? 0 : paid.back();
}

void PaintCarnivalWindow::DrawPage(std::int32_t total) {
    const Page page = PageOf(total);
    if (page.finished)
        for (int k = 0; k < 3; ++k) {
            // The pictures lie in pairs: the second box uses index 2 while unfinished and 3 when
            // finished. A list that is too short leaves the icon unchanged.
            const std::size_t sprite = static_cast<std::size_t>(2 * k + ((*page.finished)[static_cast<std::size_t>(k)] ? 1 : 0));
            if (engine::Image* icon = libaoObj[static_cast<std::size_t>(k)].Get(); icon && sprite < libaoSprites.size())
                icon->SetSprite(libaoSprites[sprite]);
        }
    if (engine::Image* pic = paintImage.Get()) {
        if (page.painting >= 0 && static_cast<std::size_t>(page.painting) < bgSprites.size()) {
            pic->gameObject()->SetActive(true);
            pic->SetSprite(bgSprites[static_cast<std::size_t>(page.painting)]);
        } else {
            pic->gameObject()->SetActive(false);
        }
    }
    for (std::size_t k = 0; k < 3; ++k) levelui::SetText(text[k].Get(), page.texts[k]);
    // Kept beside the bar itself, because the bar is lowered during a gift and has to find its way
    // back.
    currentFillAmount = page.fill;
    if (engine::Image* bar = jdt1.Get()) bar->SetFillAmount(page.fill);
}

// ---- the gift -------------------------------------------------------------------------------------------

engine::Routine PaintCarnivalWindow::GiftSequence() {
    // winNum must be a stage's end here, as OnOpen has made it: 38 gives stage 5 and slot 1, the
    // middle box of the page.
    const std::int32_t w = winNum;
    const std::int32_t stage = StageOfEnd(w);
    const std::size_t slot = static_cast<std::size_t>((stage - 1) % 3);
    const char* box = w == 8 || w == 38 ? "Prop/libao_2" : w == 16 || w == 53 ? "Prop/libao_3" : "Prop/libao_1";
    engine::GameObject* icon = engine::Instantiate(kIcon, gameObject()->transform());
    engine::GameObject* end = adEndGameObj.Get();
    // With no icon or no place to fly to, the show ends here and the window has to be unlocked at
    // once.
    if (!icon || !end) {
        if (icon) engine::Destroy(icon);
        levelui::SetActive(UIMask.Get(), false);
        isCanClickColse = true;
        co_return;
    }
    const engine::Ref<engine::GameObject> ref(icon);
    if (auto* canvas = icon->GetComponent<engine::Canvas>()) canvas->SetSortingOrder(100);
    if (auto* img = icon->GetComponent<engine::Image>()) img->SetSprite(box);
    engine::Transform* t = icon->transform();
    // The flight starts from the box's own icon on the page.
    if (engine::Image* from = libaoObj[slot].Get()) t->SetPosition(from->transform()->position());
    t->SetLocalScale({0.3f, 0.3f, 0});
    // Four tweens in a row, set off by their delays and over after 0.47 s. The wait of 0.67 s
    // leaves the box still for 0.2 s before it flies.
    T::Scale(t, 1.44f, 0.15f);
    T::Scale(t, 1.08f, 0.12f).SetDelay(0.15f);
    T::Scale(t, 1.32f, 0.1f).SetDelay(0.27f);
    T::Scale(t, 1.2f, 0.1f).SetDelay(0.37f);
    if (engine::GameObject* light = engine::Instantiate(kLight, gameObject()->transform())) {
        light->transform()->SetPosition(t->position());
        light->transform()->SetLocalScale({1, 1, 1});
        engine::Destroy(light, 1.2f);
    }
    co_await engine::WaitForSeconds{0.67f};
    // The icon or the landing place may have gone during the wait, so both are checked before t is
    // used again, here and after the next wait.
    if (!ref || !adEndGameObj) co_return;
    // Distances in lobby units: 100 pixels of the reference canvas.
    const float scale = gameObject()->transform()->lossyScale().x;
    // A canvas scale of 0.01 makes one unit equal to 1. A scale of 0 or less is replaced by 1,
    // which keeps the division below away from 0.
    const float unit = 100.0f * (scale > 0 ? scale : 1.0f);
    T::MoveY(t, t->position().y + 0.5f * unit, 0.2f).SetEase(engine::Ease::OutQuad);
    const engine::Vec3 a = t->position(), b = adEndGameObj->transform()->position();
    // The speed is fixed at six units a second, so the time depends on the distance: 12 units take
    // 2 s.
    const float flight = std::hypot(b.x - a.x, b.y - a.y) / unit / 6.0f;
    // Grows through the rise of 0.2 s and the first half of the flight. The shrinking below is
    // started 0.2 s later with a delay of half the flight, so it begins just when this ends.
    T::Scale(t, 1.44f, 0.2f + flight / 2);
    co_await engine::WaitForSeconds{0.2f};
    if (!ref || !adEndGameObj) co_return;
    T::Scale(t, 0.48f, flight / 2).SetDelay(flight / 2).SetEase(engine::Ease::InCubic);
    T::Move(t, adEndGameObj->transform()->position(), flight).SetEase(engine::Ease::InCubic);
    co_await engine::WaitForSeconds{flight};
    if (ref) engine::Destroy(ref.Get());
    engine::GameObject* parent = adEndGameObj.Get();
    if (!parent) co_return;
    levelui::SetActive(guide.continueObj.Get(), true);
    if (engine::GameObject* title = engine::Instantiate(kTitleFx, parent->transform())) {
        animlibaoTitle = engine::Ref<engine::GameObject>(title);
        title->transform()->SetLocalPosition({0, 500, 0});
        title->transform()->SetLocalScale({100, 100, 100});
        if (auto* sk = SkeletonOf(title)) sk->SetAnimation(0, "fx_ui_biaoti", false);
    }
    levelui::SetActive(rewardObjs.Get(), true);
    // An empty name means that no animation has played yet, so BoxDone begins with the closed box.
    BoxDone("");
}

// Makes the gift box anew for its next animation: the closed box, then, when
// it has played, the opening one.
void PaintCarnivalWindow::BoxDone(const std::string& finished) {
    engine::GameObject* parent = adEndGameObj.Get();
    if (!parent) return;
    // BoxDone is called with the name of the animation that has just ended: "" leads to the closed
    // box, that to the opening one, and the opening one to the reward.
    if (finished == libaoOpenIndex) {
        StartRoutine(GiftOpened());
        return;
    }
    Kill(animlibao);
    engine::GameObject* box = engine::Instantiate(kBoxFx, parent->transform());
    engine::SkeletonBehaviour* sk = SkeletonOf(box);
    // A box without a skeleton would never report an end, so the show goes straight on to the
    // reward.
    if (!sk) {
        if (box) engine::Destroy(box);
        StartRoutine(GiftOpened());
        return;
    }
    animlibao = engine::Ref<engine::GameObject>(box);
    box->transform()->SetLocalPosition({0, -220, 0});
    box->transform()->SetLocalScale({100, 100, 100});
    const std::string next = finished.empty() ? libaoIndex : libaoOpenIndex;
    // Sounds with the opening box, not with the closed one.
    if (!finished.empty()) Sound(data::AudioKey::ui_item_bag);
    const engine::Ref<PaintCarnivalWindow> self(this);
    // next is captured by value, as it is both the name to wait for and the step handed on. The
    // end of any other animation is ignored.
    sk->state().Complete.Add([self, next](engine::TrackEntry& e) {
        if (self && e.animationName() == next) self->BoxDone(next);
    });
    sk->SetAnimation(0, next, false);
}

engine::Routine PaintCarnivalWindow::GiftOpened() {
    co_await engine::WaitForSeconds{0.15f};
    levelui::SetActive(UIMask.Get(), false);
    const std::int32_t stage = StageOfEnd(winNum);
    // Runs beside this routine, so the fireworks do not hold up the picture.
    StartRoutine(DropFireworks());
    if (stage >= 1)
        if (engine::GameObject* picture = rewardObj[static_cast<std::size_t>(stage - 1)].Get()) {
            const engine::Ref<engine::GameObject> ref(picture);
            // The picture appears after 0.25 s, then punches for 1.25 s and settles for 0.35 s.
            // The 2.3 s below cover both, so the continue mark comes up when all is still.
            co_await engine::WaitForSeconds{0.25f};
            if (ref) {
                picture->SetActive(true);
                picture->transform()->SetLocalScale({1, 1, 1});
                T::PunchScale(picture->transform(), {1.5f, 1.5f, 1.5f}, 1.25f, 2, 0.1f);
                T::Scale(picture->transform(), 0.8f, 0.35f).SetDelay(1.25f);
            }
            co_await engine::WaitForSeconds{2.3f};
        }
    if (engine::GameObject* mark = giftContinueObj.Get()) {
        mark->SetActive(true);
        WeeklyGuide::Pulse(mark, 0.05f, 1.5f);
    }
    // Set last, so a tap cannot clear the reward away before it has been shown in full.
    isCanClik = true;
}

engine::Routine PaintCarnivalWindow::DropFireworks() {
    co_await engine::NextFrame{};
    // Kept in a Ref, because the fireworks stay until the tap in OnClickShowLibao removes them.
    libaoYanhuaObj = engine::Ref<engine::GameObject>(weekly::Fireworks(adEndGameObj.Get()));
}

void PaintCarnivalWindow::OnClickShowLibao() {
    if (!isCanClik) return;
    // Cleared first, so a second tap cannot start AfterTap twice.
    isCanClik = false;
    Kill(animlibao);
    levelui::SetActive(giftContinueObj.Get(), false);
    levelui::SetActive(rewardObjs.Get(), false);
    for (auto& r : rewardObj) levelui::SetActive(r.Get(), false);
    Kill(libaoYanhuaObj);
    Kill(animlibaoTitle);
    StartRoutine(AfterTap());
}

engine::Routine PaintCarnivalWindow::AfterTap() {
    co_await engine::WaitForSeconds{1.5f};
    // The window is usable again from here; the bar and the painting recover their full look while
    // it already is.
    isCanClickColse = true;
    if (engine::Image* bar = jdt1.Get()) T::FillAmount(bar, currentFillAmount, 0.5f);
    if (engine::Image* pic = paintImage.Get()) T::Color(pic, engine::Color{1, 1, 1, 1}, 1.5f);
}

// ---- tips, guide, buttons -------------------------------------------------------------------------------

void PaintCarnivalWindow::OnClickTip(std::int32_t index) {
    // The tips of the page's stages; an index outside 1..3 shows none but
    // still hides them on time.
    const std::size_t at = index >= 1 && index <= 3 ? static_cast<std::size_t>(index - 1 + (winNum > 15 ? 3 : 0)) : 6;
    // Box 2 with 20 wins gives 2 - 1 + 3 = 4, which is tipObj5. The 6 lies just past the last of
    // the six tips.
    tipObj.Show(at, kTipTime);
}

void PaintCarnivalWindow::OnClickHideHit() { tipObj.Hide(); }

void PaintCarnivalWindow::OnClickShowGuide() {
    // From the payment until AfterTap the guide stays shut; the play and close buttons below
    // follow the same rule.
    if (isCanClickColse) guide.Show(*this);
}

void PaintCarnivalWindow::OnClicCloseGuide() { guide.Close(); }

void PaintCarnivalWindow::OnClickPlay() {
    if (isCanClickColse) UIManager::OpenUIWindow<PlayWindow>();
}

void PaintCarnivalWindow::OnClickCloseWindow() {
    if (isCanClickColse) OnClickClose();
}

bool PaintCarnivalWindow::OnLobbyBackKey() { return guide.Showing() || !isCanClickColse; }

void PaintCarnivalWindow::Update() { levelui::SetText(paintCountTimeText.Get(), UserData::Instance().GetPaintTime()); }

engine::Routine PaintCarnivalWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    // A tip still on show is hidden before the exit animation starts, rather than leaving with the
    // window.
    tipObj.Hide();
    return WeeklyGiftWindow::ExitAnim(std::move(c), std::move(cb), std::move(o));
}
