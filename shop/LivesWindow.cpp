/*
 * Lists stored lives as rows and turns a tapped one into a normal life. GetLife writes the change
 * at once, raises flying_ and the shared LevelSceneFX::iFlyLife, and sends off a copy of goProp;
 * Landed lowers both counts and redraws. In between, SetTopText subtracts flying_, so the number
 * shown trails the stored one. OnDisable settles the flights that will not land, since iFlyLife
 * outlives the window and would otherwise stay too high. Once Update has counted its first frames,
 * the top bar follows the lobby's instead.
 */
#include "shop/LivesWindow.h"

#include <cmath>
#include <string>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/CountDownTimerManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "level/LevelUI.h"
#include "lobby/GameEntry.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneFX.h"

namespace {

constexpr float kPixelsPerUnit = 100.0f;

// Depth is left out, so a difference in z does not lengthen a flight.
float Dist2D(engine::Vec3 a, engine::Vec3 b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

// The sideways swing scales with `unit`, the climb with the distance to `windowY`. From (0, 0)
// with unit 1 and windowY 3 the rise is 3, and the middle points are (0.9, -0.3), (1.6, 0.6) and
// (1.2, 2): a dip, a swing to the right, then the turn towards the target. For a row above windowY
// the rise is negative and the last two of them lie below the start.
std::vector<engine::Vec3> LivesWindow::FlightPath(engine::Vec3 p0, engine::Vec3 to, float windowY, float unit) {
    const float rise = windowY - p0.y;
    return {p0,
            {p0.x + 0.9f * unit, p0.y - 0.3f * unit, p0.z},
            {p0.x + 1.6f * unit, p0.y + rise / 5.0f, p0.z},
            {p0.x + 1.2f * unit, p0.y + rise / 1.5f, p0.z},
            to};
}

// The flight follows a curve through these points, so the straight sum makes the speed
// approximate. A length of 12 with unit 1 takes 12 / 1 / 6 = 2 seconds. A path of fewer than two
// points gives 0, and so does a unit of 0 or less, which would otherwise be divided by.
float LivesWindow::FlightTime(const std::vector<engine::Vec3>& path, float unit) {
    float length = 0;
    for (std::size_t i = 1; i < path.size(); ++i) length += Dist2D(path[i - 1], path[i]);
    return unit > 0 ? length / unit / kFlightSpeed : 0.0f;
}

void LivesWindow::FloatTip(engine::Text* tip, engine::Vec2 from, engine::Vec2 to) {
    if (!tip) return;
    tip->gameObject()->SetActive(true);
    auto* rect = tip->gameObject()->GetComponent<engine::RectTransform>();
    // The outline follows the text's alpha, so one fade covers both.
    engine::Tweens::Kill(tip);
    if (rect) engine::Tweens::Kill(rect);
    engine::Tweens::Fade(tip, 1.0f, 0.01f);
    if (rect) {
        engine::Tweens::AnchorPos(rect, from, 0.01f);
        engine::Tweens::AnchorPos(rect, to, 1.0f);
    }
    // The fade waits out the second of the rise and takes another, so the tip is gone about two
    // seconds after it was asked for.
    engine::Tweens::Fade(tip, 0.0f, 1.0f).SetDelay(1.0f);
}

void LivesWindow::OnInit() {
    const auto obj = [this](const char* name) { return engine::Ref<engine::GameObject>(GetObject(name)); };
    const auto text = [this](const char* name) { return engine::Ref<engine::Text>(GetText(name)); };
    if (engine::GameObject* row = GetObject("Item")) item = engine::Ref<LifeBoxItem>(row->GetComponent<LifeBoxItem>());
    noLiveItem = obj("noLiveItem");
    goProp = obj("goProp");
    lifeIcon = obj("lifeIcon");
    lifeIconInfiniteLife = obj("lifeIconInfiniteLife");
    animObj = obj("animObj");
    fxParent = obj("fxParent");
    Top_LifeText = text("Top_LifeText");
    Top_LifeStateText = text("Top_LifeStateText");
    Top_GoldText = text("Top_GoldText");
    Top_TicketText = text("Top_TicketText");
    tipText = text("tipText");
    const engine::Ref<LivesWindow> self(this);
    if (auto* close = GetButton("CloseBtn"))
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
    if (auto* bg = GetButton("Bg"))
        bg->onClick.Add([self] {
            if (self) self->OnClickNull();
        });
}

void LivesWindow::OnOpen() {
    if (GameEntry::GetFullWindow() && m_uiRoot) {
        // Only the top edge is moved, to 35 below its anchor; the right edge keeps its offset.
        if (auto* rect = m_uiRoot->GetComponent<engine::RectTransform>())
            rect->SetOffsetMax({rect->offsetMax().x, -35.0f});
    }
    // FloatTip leaves the text transparent but active, so each opening switches it off again.
    if (tipText) tipText->gameObject()->SetActive(false);
    Refresh();
    SetTopText();
}

void LivesWindow::Refresh() {
    for (auto it = listBox.rbegin(); it != listBox.rend(); ++it)
        if (*it) engine::Destroy((*it)->gameObject());
    listBox.clear();
    const std::vector<BoxLife> lives = UserData::Instance().GetUserBoxLife();
    levelui::SetActive(noLiveItem.Get(), lives.empty());
    LifeBoxItem* row = item.Get();
    if (!row) return;
    if (!lives.empty()) {
        // The template is active only while it is copied, so the copies come out visible. It is
        // hidden again after the loop, and stays hidden when there are no lives.
        row->gameObject()->SetActive(true);
        engine::Transform* parent = row->transform()->parent();
        for (std::size_t i = 0; i < lives.size(); ++i) {
            engine::GameObject* copy = engine::Instantiate(*row->gameObject(), parent);
            if (!copy) continue;
            // Rows are told apart by their place in the list.
            copy->SetName("Item" + std::to_string(i + 1));
            auto* box = copy->GetComponent<LifeBoxItem>();
            if (!box) continue;
            box->Init(lives[i], this);
            listBox.emplace_back(box);
        }
    }
    row->gameObject()->SetActive(false);
}

void LivesWindow::SetTopText() {
    UserData& user = UserData::Instance();
    // A life in flight shows when it lands.
    const std::int32_t lives = user.GetUserLife() - flying_;
    const bool infinite = user.GetInfiniteLife();
    levelui::SetActive(lifeIconInfiniteLife.Get(), infinite);
    levelui::SetActive(lifeIcon.Get(), !infinite);
    if (infinite) {
        levelui::SetText(Top_LifeStateText.Get(), user.GetInfiniteLifeTime());
        levelui::SetText(Top_LifeText.Get(), "");
    } else {
        std::string state = LanguageManager::GetTextByKey("BuyLives_full");
        // This tests the number shown, so a life in flight counts as missing: at the maximum with
        // one in flight, the countdown is tried. If there is none, the "full" text stays.
        if (lives < UserData::c_maxLife)
            if (CountDown* next = user.GetLifeCountDown()) state = next->GetCurrentTimeMS();
        levelui::SetText(Top_LifeStateText.Get(), state);
        levelui::SetText(Top_LifeText.Get(), std::to_string(lives));
    }
    // Hard-level coins still on their way are left out once, as the lobby
    // does when it shows them arriving.
    const std::int32_t arriving = RecordManager::GetIntRecord(UserData::c_table, "UserHardLevelRewardGold", 0);
    // With 1000 coins and 50 arriving the bar shows 950. The record is then set to 0, so the next
    // call shows 1000. Amounts up to 4 are not held back and stay in the record.
    if (arriving > 4) {
        levelui::SetText(Top_GoldText.Get(), std::to_string(user.GetUserGold() - arriving));
        RecordManager::SaveRecord(UserData::c_table, "UserHardLevelRewardGold", 0);
    } else {
        levelui::SetText(Top_GoldText.Get(), std::to_string(user.GetUserGold()));
    }
    levelui::SetText(Top_TicketText.Get(), std::to_string(user.GetUserTicket()));
}

void LivesWindow::ShowTip() { FloatTip(tipText.Get(), kTipFrom, kTipTo); }

float LivesWindow::Unit() const {
    // A scale of 0.01 makes a unit 1 world length. A scale of 0 or less counts as 1, which keeps
    // the unit positive for FlightTime.
    const float scale = transform()->lossyScale().x;
    return kPixelsPerUnit * (scale > 0 ? scale : 1.0f);
}

void LivesWindow::GetLife(LifeBoxItem& boxItem) {
    if (!boxItem.boxLife) return;
    const BoxLife life = *boxItem.boxLife;
    UserData& user = UserData::Instance();
    // The life is the player's from the tap on: the stored one goes and the
    // life comes in one write, so a game closed mid-flight keeps exactly one
    // of them. The flight only shows it.
    RecordManager::WriteGroup([&] {
        user.DelUserBoxLife(life.index);
        user.AddUserLife(1, "Victory");
    });
    // Both counts go up before the copy is attempted, because Landed takes one off each, also on
    // the path without a flyer.
    ++flying_;
    ++LevelSceneFX::iFlyLife;

    engine::GameObject* flyer = nullptr;
    if (goProp) flyer = engine::Instantiate(*goProp.Get(), goProp->transform()->parent());
    // With no template or no copy the life lands at once; otherwise the counts would stay raised
    // and the counters one short.
    if (!flyer) {
        Landed(nullptr);
        return;
    }
    flyers_.emplace_back(flyer);
    flyer->SetActive(true);
    flyer->transform()->SetLocalScale({1, 1, 1});
    const engine::Vec3 from =
        boxItem.iconImage ? boxItem.iconImage->transform()->position() : boxItem.transform()->position();
    flyer->transform()->SetPosition(from);
    const engine::Vec3 to = lifeIcon ? lifeIcon->transform()->position() : transform()->position();
    const float unit = Unit();
    std::vector<engine::Vec3> path = FlightPath(from, to, transform()->position().y, unit);
    // Measured while the start point is still in the path; after the erase the first stretch would
    // be missing from the time.
    const float time = FlightTime(path, unit);
    path.erase(path.begin());  // the flight starts where the copy stands
    const engine::Ref<LivesWindow> self(this);
    const engine::Ref<engine::GameObject> ref(flyer);
    engine::Tweens::Path(flyer->transform(), std::move(path), time, engine::PathType::CatmullRom)
        .SetEase(engine::Ease::InCubic)
        .OnComplete([self, ref] {
            if (self) self->Landed(ref.Get());
        });
}

void LivesWindow::Landed(engine::GameObject* flyer) {
    // Once OnDisable has set flying_ to 0, a landing that still comes lowers nothing, so the same
    // flight is not taken off iFlyLife twice.
    if (flying_ > 0) {
        --flying_;
        LevelSceneFX::iFlyLife = std::max(LevelSceneFX::iFlyLife - 1, 0);
    }
    if (lifeIcon) {
        if (engine::GameObject* burst = engine::Instantiate(kBurst, lifeIcon->transform())) {
            burst->transform()->SetLocalPosition({0, 0, 0});
            burst->transform()->SetLocalScale({1, 1, 1});
            engine::Destroy(burst, kBurstLife);
        }
    }
    if (flyer) {
        std::erase_if(flyers_, [flyer](const engine::Ref<engine::GameObject>& f) { return !f || f.Get() == flyer; });
        engine::Destroy(flyer);
    }
    AudioPlayManager::PlaySFX2D(
        data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::ui_life_reward, data::AudioType::name), true,
        1.0f);
    // Redrawing comes after the counts are lowered, so the landed life is included in the numbers.
    if (LevelScene* lobby = LevelScene::Instance()) lobby->ShowLives();
    Refresh();
    SetTopText();
}

void LivesWindow::OnDisable() {
    // Flights cut short by the window closing have credited their lives
    // already: the counters stop holding them back.
    const bool held = flying_ > 0;
    // Takes off this window's own flights only: with iFlyLife at 3 and flying_ at 2, one remains.
    // So flying_ must not be cleared before this line.
    LevelSceneFX::iFlyLife = std::max(LevelSceneFX::iFlyLife - flying_, 0);
    flying_ = 0;
    for (auto& f : flyers_)
        if (f) engine::Destroy(f.Get());
    flyers_.clear();
    if (LevelScene* lobby = LevelScene::Instance(); lobby && held) lobby->ShowLives();
}

void LivesWindow::Update() {
    LevelScene* lobby = LevelScene::Instance();
    if (!lobby) return;
    // Frames without a lobby are not counted, because of the return above. Until the count is
    // passed, the bar keeps what SetTopText wrote.
    if (++interval <= 10) return;
    // An icon the lobby does not have counts as inactive and hides the one here.
    levelui::SetActive(lifeIconInfiniteLife.Get(),
                       lobby->lifeIconInfiniteLife && lobby->lifeIconInfiniteLife->activeSelf());
    levelui::SetActive(lifeIcon.Get(), lobby->lifeIcon && lobby->lifeIcon->activeSelf());
    const auto copy = [](engine::Text* mine, const engine::Ref<engine::Text>& theirs) {
        if (mine && theirs) mine->SetText(theirs->text());
    };
    copy(Top_LifeStateText.Get(), lobby->Top_LifeStateText);
    copy(Top_LifeText.Get(), lobby->Top_LifeText);
    copy(Top_GoldText.Get(), lobby->Top_GoldText);
    copy(Top_TicketText.Get(), lobby->Top_TicketText);
}

// The swell takes 0.1 + 0.08 + 0.06 = 0.24 seconds, but nothing waits for it: the completion
// callback is called while it is still playing.
engine::Routine LivesWindow::EnterAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs) {
    if (animObj) {
        engine::Transform* t = animObj->transform();
        engine::Tweens::Sequence(animObj.Get())
            .Append(engine::Tweens::Scale(t, 1.01f, 0.1f))
            .Append(engine::Tweens::Scale(t, 0.99f, 0.08f))
            .Append(engine::Tweens::Scale(t, 1.0f, 0.06f).SetEase(engine::Ease::OutCubic));
    }
    OnShow();
    animComplete(this, callBack, objs);
    co_return;
}
