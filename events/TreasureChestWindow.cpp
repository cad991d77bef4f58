#include "events/TreasureChestWindow.h"

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneEvent.h"
#include "lobby/LevelSceneFX.h"

namespace T = engine::Tweens;
using engine::Vec3;

namespace {

void Sound(data::AudioKey key, bool nowPlay = true) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name), nowPlay);
}

// Analytics never stop a chest.
template <class F>
void Guarded(const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("chest ") + what + ": " + e.what());
    }
}

const char* PlaceOf(std::int32_t type) { return type == 1 ? "chest1" : "chest2"; }

// One card's credit; boosters of the window's own payout also fly.
void Credit(std::int32_t chestType, std::int32_t id, std::int32_t num) {
    UserData& user = UserData::Instance();
    if (id == 8) {
        user.AddUserGold(num);
    } else if (id == 7) {
        user.AddUserLife(num, chestType == 1 ? "Star Chest" : chestType == 2 ? "Level Chest" : "Victory");
    } else if (chest::KnownReward(id)) {
        user.AddUserPropByID(id, num);
    }
}

void LogCard(std::int32_t chestType, std::int32_t card, std::int32_t id, std::int32_t num) {
    static constexpr const char* kSource[3][3] = {
        {"coin_get_starbox", "extralife_get_starbox", "prop_get_starbox"},
        {"coin_get_lvbox", "extralife_get_lvbox", "prop_get_lvbox"},
        {"prop_get_keybox", "prop_get_keybox", "prop_get_keybox"},
    };
    const std::int32_t t = std::clamp(chestType, 1, 3) - 1;
    const char* kind = (t < 2 && card == 0) ? "Gold" : "Prop";
    const char* place = chestType == 1 ? "starschest" : chestType == 2 ? "levelchest" : "xianshi";
    Guarded("resource line", [&] {
        LevelServices::Shop().OndelPropLog("resget", kSource[t][card], id, num, true, kind);
        LevelServices::Shop().AliyunPropLog(place, "none", id, num, 1);
    });
}

}  // namespace

// ---- the card ------------------------------------------------------------------------------------

void TreasureChesCard::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    boxImg1 = levelui::PathProp(props, "boxImg1");
    boxImg2 = levelui::PathProp(props, "boxImg2");
}

void TreasureChesCard::Awake() {
    engine::GameObject* go = gameObject();
    bgImg = engine::Ref<engine::Image>(go->GetComponent<engine::Image>());
    rewardImage = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, "rewardImage"));
    titileText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "titileText"));
    numText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "numText"));
    rewardx2 = engine::Ref<engine::GameObject>(levelui::Resolve(go, "rewardx2"));
    lockImage = engine::Ref<engine::GameObject>(levelui::Resolve(go, "lockImge"));
    // Dealt face down.
    if (engine::Image* bg = bgImg.Get(); bg && !boxImg1.empty()) bg->SetSprite(boxImg1);
    if (rewardImage) levelui::SetActive(rewardImage->gameObject(), false);
    levelui::SetActive(rewardx2.Get(), false);
    levelui::SetActive(lockImage.Get(), false);
}

std::string TreasureChesCard::RewardIcon(std::int32_t id) {
    return "Prop/target_icon_" + std::to_string(id) + "a" + (id == 7 ? "1" : "");
}

void TreasureChesCard::InitCard(std::int32_t chestType, const std::string& key) {
    if (engine::Image* bg = bgImg.Get(); bg && !boxImg2.empty()) bg->SetSprite(boxImg2);
    if (rewardImage) levelui::SetActive(rewardImage->gameObject(), true);
    levelui::SetActive(rewardx2.Get(), false);
    const auto rows = chest::ChestRows(chestType);
    const chest::ChestRow* row = chest::FindRow(rows, key);
    if (!row) {
        // A pool with nothing to draw gives no row: the card stays blank.
        levelui::SetText(numText.Get(), "");
        return;
    }
    GetTitle(row->name);
    levelui::SetActive(lockImage.Get(), row->name == "Prop");
    if (engine::Image* icon = rewardImage.Get()) icon->SetSprite(RewardIcon(row->reward));
    levelui::SetText(numText.Get(), "+" + std::to_string(row->number));
}

void TreasureChesCard::GetTitle(const std::string& name) {
    static const std::pair<const char*, const char*> kTitles[] = {
        {"Coins", "Coins"},
        {"Prop", "Prop"},
        {"Hammer", "Hammer"},
        {"life", "Life"},
        {"Brush", "PropUnlock_info_name_text_5"},
        {"Glove", "PropUnlock_info_name_text_6"},
    };
    for (const auto& [n, key] : kTitles)
        if (name == n) levelui::SetText(titileText.Get(), LanguageManager::GetTextByKey(key));
}

// ---- the window ----------------------------------------------------------------------------------

const char* TreasureChestWindow::ChestFx(std::int32_t chestType) {
    switch (chestType) {
        case 2: return "FXPre/UI/fx_ui_guankabaoxiang/fx_ui_guankabaoxiang";
        case 3: return "FXPre/UI/fx_ui_xianshibaoxiang/fx_ui_xianshibaoxiang";
        default: return "FXPre/UI/fx_ui_xingxingbaoxiang/fx_ui_xingxingbaoxiang";
    }
}

void TreasureChestWindow::Load(const nlohmann::json& props) {
    UIWindowBase::Load(props);
    openButtons = levelui::PathListProp(props, "openButtons");
}

void TreasureChestWindow::OnInit() {
    bgImg = engine::Ref<engine::GameObject>(GetObject("bgImg"));
    clickBtn = engine::Ref<engine::GameObject>(GetObject("clickBtn"));
    clickADBtn = engine::Ref<engine::GameObject>(GetObject("clickADBtn"));
    topCloseBtn = engine::Ref<engine::GameObject>(GetObject("topCloseBtn"));
    clickMask = engine::Ref<engine::GameObject>(GetObject("clickMask"));
    btnText = engine::Ref<engine::Text>(GetText("btnText"));
    txt_adBtn = engine::Ref<engine::Text>(GetText("txt_adBtn"));
    if (clickBtn) openButtonImg = engine::Ref<engine::Image>(clickBtn->GetComponent<engine::Image>());
    const engine::Ref<TreasureChestWindow> self(this);
    auto bind = [&](const char* name, void (TreasureChestWindow::*fn)()) {
        if (auto* b = GetButton(name))
            b->onClick.Add([self, fn] {
                if (self) (self.Get()->*fn)();
            });
    };
    bind("clickBtn", &TreasureChestWindow::OnClickOpen);
    bind("clickADBtn", &TreasureChestWindow::OnClickADOpen);
    bind("topCloseBtn", &TreasureChestWindow::OnClickTopClose);
    bind("Bg", &TreasureChestWindow::ClickWindow);
}

void TreasureChestWindow::OnOpen() {
    bIsCanClickBT = true;
    isAdReward = false;
    s_instance.Set(this);
    levelui::SetActive(topCloseBtn.Get(), false);
    if (engine::Image* img = openButtonImg.Get(); img && !openButtons.empty()) img->SetSprite(openButtons[0]);
}

engine::Routine TreasureChestWindow::Still(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    c(this, cb, o);
    co_await engine::NextFrame{};
}

engine::Routine TreasureChestWindow::Later(float seconds, std::function<void()> fn) {
    co_await engine::WaitForSeconds{seconds};
    fn();
}

engine::GameObject* TreasureChestWindow::Effect(const char* path, engine::GameObject* parent, Vec3 local, float life) {
    if (!parent) return nullptr;
    engine::GameObject* fx = engine::Instantiate(path, parent->transform());
    if (!fx) {
        engine::Log::Warning(std::string("chest: no effect ->") + path + "<-");
        return nullptr;
    }
    fx->transform()->SetLocalPosition(local);
    fx->transform()->SetLocalScale({1, 1, 1});
    if (life > 0) engine::Destroy(fx, life);
    return fx;
}

engine::SkeletonBehaviour* TreasureChestWindow::ChestSkeleton() const {
    engine::GameObject* c = treasureChest.Get();
    return c ? c->GetComponentInChildren<engine::SkeletonBehaviour>(true) : nullptr;
}

void TreasureChestWindow::PlayChest(const std::string& animation, bool loop) {
    if (engine::SkeletonBehaviour* sk = ChestSkeleton()) sk->SetAnimation(0, animation, loop);
}

void TreasureChestWindow::InitTreasureChest(int type, bool /*isADEnd*/) {
    chestType = type >= 1 && type <= 3 ? type : 1;
    ++serial_;
    playEnd = false;
    endStarted_ = false;
    isAdReward = false;
    bIsCanClickBT = true;
    rewardlist.clear();
    levelui::SetActive(clickMask.Get(), false);
    levelui::SetActive(topCloseBtn.Get(), false);
    levelui::SetActive(clickBtn.Get(), true);
    if (engine::GameObject* b = clickBtn.Get()) {
        Vec3 p = b->transform()->localPosition();
        p.x = 0;
        b->transform()->SetLocalPosition(p);
        b->transform()->SetLocalScale({1, 1, 1});
    }
    levelui::SetActive(clickADBtn.Get(), false);
    if (engine::GameObject* b = clickADBtn.Get()) b->transform()->SetLocalScale({1, 1, 1});
    levelui::SetText(btnText.Get(), LanguageManager::GetTextByKey("Chest_open"));

    // Leftovers of an earlier chest of this reused window go first.
    for (auto* ref : {&card1, &card2, &card3, &treasureChest, &fx_baoxiang_lizi, &fx_ui_baoxiang_suolian})
        if (engine::GameObject* go = ref->Get()) engine::Destroy(go);

    session_ = std::make_shared<ChestSession>();
    session_->chestType = chestType;
    for (const auto& fault : chest::CheckChestTable(chestType)) engine::Log::Error("chest table: " + fault);
    try {
        const auto rows = chest::ChestRows(chestType);
        tempList1 = chest::PoolOf(rows, 1);
        tempList2 = chest::PoolOf(rows, 2);
        tempList3 = chest::PoolOf(rows, 3);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("chest: ") + e.what());
        tempList1.clear();
        tempList2.clear();
        tempList3.clear();
    }

    Guarded("exposure", [this] {
        if (chestType == 1) {
            LevelServices::Shop().AliyunAdsLog("video", "chest1", "exposure", "none");
            LevelServices::Shop().AddEvent(data::AdjustEventKey::EM2_starbox_video_ad_imp);
        } else if (chestType == 2) {
            LevelServices::Shop().AliyunAdsLog("video", "chest2", "exposure", "none");
            LevelServices::Shop().AddEvent(data::AdjustEventKey::EM2_levelbox_video_ad_imp);
        }
    });

    engine::GameObject* fx = Effect(ChestFx(chestType), bgImg.Get(), {0, -62, 0}, 0);
    treasureChest = engine::Ref<engine::GameObject>(fx);
    if (engine::SkeletonBehaviour* sk = ChestSkeleton()) {
        const engine::Ref<TreasureChestWindow> self(this);
        const engine::Ref<engine::SkeletonBehaviour> skRef(sk);
        sk->state().Complete.Add([self, skRef](engine::TrackEntry& e) {
            if (self && skRef && e.animationName() == "diaoluo" && skRef->AnimationName() == "diaoluo")
                skRef->SetAnimation(0, "static", true);
        });
        sk->state().Event.Add([self](engine::TrackEntry&, const engine::SkeletonEvent& ev) {
            if (self) self->OnChestEvent(ev);
        });
        sk->SetAnimation(0, "diaoluo", false);
    }
    Sound(data::AudioKey::ui_box);
}

void TreasureChestWindow::OnClickOpen() {
    if (engine::Time::timeScale() != 1) engine::Time::SetTimeScale(1);
    if (!bIsCanClickBT || endStarted_ || !session_) return;
    bIsCanClickBT = false;
    Guarded("open", [this] {
        if (chestType == 2) {
            LevelServices::Shop().OndelAdsLog("video", "vadlvbox", "show_button", "");
            LevelServices::Shop().AddEvent(data::AdjustEventKey::New_52_Finish);
        } else if (chestType == 1) {
            LevelServices::Shop().AddEvent(data::AdjustEventKey::New_45_Finish);
            LevelServices::Shop().OndelAdsLog("video", "vadstarbox", "show_button", "");
        }
    });
    if (playEnd) {
        ShowEnd(false);
        return;
    }
    // All three are drawn before any card shows.
    ChestSession& s = *session_;
    const chest::ChestPool* pools[3] = {&tempList1, &tempList2, &tempList3};
    std::vector<chest::ChestRow> rows;
    try {
        rows = chest::ChestRows(chestType);
    } catch (const std::exception&) {
    }
    for (int k = 0; k < 3; ++k) {
        s.key[k] = chest::GetRandomKey(*pools[k]);
        const chest::ChestRow* row = chest::FindRow(rows, s.key[k]);
        s.id[k] = row ? row->reward : 0;
        s.num[k] = row ? row->number : 0;
    }
    s.drawn = true;
    if (chestType == 3) Sound(data::AudioKey::ui_unlocking, false);
    levelui::SetActive(clickMask.Get(), true);
    PlayChest("open", false);
    const std::uint32_t serial = serial_;
    const engine::Ref<TreasureChestWindow> self(this);
    StartRoutine(Later(2.0f, [self, serial] {
        if (self && self->serial_ == serial) levelui::SetActive(self->clickMask.Get(), false);
    }));
    levelui::SetActive(clickBtn.Get(), false);
    levelui::SetActive(clickADBtn.Get(), false);
    if (engine::Image* img = openButtonImg.Get(); img && openButtons.size() > 1) img->SetSprite(openButtons[1]);
}

void TreasureChestWindow::OnChestEvent(const engine::SkeletonEvent& e) {
    if (e.name != "light_star" || endStarted_) return;
    Effect(LightFx, bgImg.Get(), {0, 47, 0}, 2.0f);
    engine::SkeletonBehaviour* sk = ChestSkeleton();
    const std::string playing = sk ? sk->AnimationName() : std::string();
    std::int32_t card = 0;
    if (playing == "open" && !card1) card = 1;
    else if (playing == "open2" && !card2) card = 2;
    else if (playing == "open3" && !card3) card = 3;
    if (card) StartRoutine(DealCard(card));
    Sound(data::AudioKey::ui_card_out);
}

engine::Routine TreasureChestWindow::DealCard(std::int32_t k) {
    if (k >= 2) engine::Time::SetTimeScale(1);
    if (k == 3) fx_baoxiang_lizi = engine::Ref<engine::GameObject>(Effect(SparkleFx, bgImg.Get(), {0, 47, 0}, 0));
    engine::GameObject* parent = treasureChest.Get();
    engine::GameObject* go = parent ? engine::Instantiate(CardTemplate, parent->transform()) : nullptr;
    if (!go) {
        engine::Log::Error(std::string("chest: no card template ->") + CardTemplate + "<-");
        co_return;
    }
    engine::Ref<engine::GameObject> card(go);
    (k == 1 ? card1 : k == 2 ? card2 : card3) = card;
    engine::Transform* t = go->transform();
    t->SetLocalScale({0, 0, 0});
    t->SetLocalPosition({0, 80, 0});
    T::Scale(t, 1.3f, 0.17f);
    T::LocalMoveY(t, 450, 0.17f);
    T::LocalRotate(t, {10, 90, 8}, 0.17f).SetDelay(0.17f);
    co_await engine::WaitForSeconds{0.34f};
    if (!card) co_return;
    if (auto* face = card->GetComponent<TreasureChesCard>()) face->InitCard(chestType, session_->key[k - 1]);
    Sound(data::AudioKey::ui_card_fly);
    t = card->transform();
    T::LocalRotate(t, {0, 0, 0}, 0.17f);
    static constexpr float kX[] = {120, -10, -120};
    static constexpr Vec3 kRest[] = {{-220, 425, 0}, {0, 425, 0}, {220, 425, 0}};
    static constexpr float kIn[] = {0.1f, 0.06f, 0.1f};
    static constexpr float kWait[] = {0.576f, 0.536f, 0.576f};
    T::LocalMoveX(t, kX[k - 1], 0.136f);
    co_await engine::WaitForSeconds{0.136f};
    if (!card) co_return;
    t = card->transform();
    T::LocalMove(t, kRest[k - 1], kIn[k - 1]);
    T::Scale(t, 1.0f, kIn[k - 1]);
    co_await engine::WaitForSeconds{kWait[k - 1]};
    if (!card) co_return;
    if (k != 2) {
        T::LocalMoveX(card->transform(), k == 1 ? -210.0f : 210.0f, 0.05f);
        co_await engine::WaitForSeconds{0.05f};
        if (!card) co_return;
    }
    CreartFanpai(card.Get());
    if (endStarted_) co_return;
    if (k == 1) PlayChest("open2", false);
    else if (k == 2) PlayChest("open3", false);
    else EndOfDealing();
}

void TreasureChestWindow::CreartFanpai(engine::GameObject* card) {
    Sound(data::AudioKey::ui_card_end);
    Effect(FlipFx, card, {0, 0, 0}, 2.0f);
}

void TreasureChestWindow::EndOfDealing() {
    engine::Time::SetTimeScale(1);
    playEnd = true;
    const std::uint32_t serial = serial_;
    const engine::Ref<TreasureChestWindow> self(this);
    StartRoutine(Later(0.3f, [self, serial] {
        if (!self || self->serial_ != serial || self->endStarted_) return;
        TreasureChestWindow& w = *self.Get();
        levelui::SetActive(w.clickADBtn.Get(), true);
        levelui::SetActive(w.clickBtn.Get(), true);
        if (engine::GameObject* b = w.clickBtn.Get()) {
            Vec3 p = b->transform()->localPosition();
            p.x = 0;
            b->transform()->SetLocalPosition(p);
        }
        levelui::SetText(w.btnText.Get(), LanguageManager::GetTextByKey("PropUnlock_btn"));
        w.bIsCanClickBT = true;
    }));
}

void TreasureChestWindow::Update() {
    if (!bIsCanClickBT && !playEnd && engine::Input::GetMouseButtonDown(0)) {
        t2 = engine::Time::realtimeSinceStartup();
        if (t1 >= 0 && t2 - t1 < 0.2f) engine::Time::SetTimeScale(2);
        t1 = t2;
    }
}

void TreasureChestWindow::OnClickADOpen() {
    if (!bIsCanClickBT || endStarted_ || !session_) return;
    // The request is a ticket of its own: its answer goes to this chest's
    // session, whether the window is still open then or not.
    const std::shared_ptr<ChestSession> owed = session_;
    const engine::Ref<TreasureChestWindow> self(this);
    const std::uint32_t serial = serial_;
    const bool asked = LevelServices::Shop().PlayRewardVideo(PlaceOf(chestType), [owed, self, serial](bool watched) {
        if (!watched || owed->videoPaid) return;
        owed->videoPaid = true;
        if (self && self->serial_ == serial && !self->endStarted_ && self->windowStatus != WindowStatus::Close) {
            self->VideoCallBack();
            return;
        }
        // The chest closed before the video paid: card 3 is paid with the
        // chest's payout when that is still to come, else now on its own.
        if (owed->paid) PayLateCard3(*owed);
    });
    if (!asked) return;
    levelui::SetActive(clickADBtn.Get(), false);
    levelui::SetActive(clickBtn.Get(), false);
    StartRoutine(Later(3.05f, [self, serial] {
        if (self && self->serial_ == serial && !self->endStarted_) levelui::SetActive(self->topCloseBtn.Get(), true);
    }));
}

void TreasureChestWindow::VideoCallBack() {
    if (!session_ || endStarted_) return;
    session_->videoPaid = true;
    isAdReward = true;
    engine::GameObject* c3 = card3.Get();
    if (c3) levelui::SetActive(levelui::Resolve(c3, "lockImge"), false);
    engine::GameObject* chain = Effect(ChainFx, c3, {0, -13, 0}, 0);
    fx_ui_baoxiang_suolian = engine::Ref<engine::GameObject>(chain);
    const engine::Ref<TreasureChestWindow> self(this);
    auto finish = [self] {
        if (!self) return;
        levelui::SetActive(self->clickBtn.Get(), false);
        levelui::SetActive(self->clickADBtn.Get(), false);
        self->ShowEnd(true);
        if (engine::Time::timeScale() != 1) engine::Time::SetTimeScale(1);
    };
    engine::SkeletonBehaviour* sk = chain ? chain->GetComponentInChildren<engine::SkeletonBehaviour>(true) : nullptr;
    if (!sk) {
        finish();
        return;
    }
    auto entry = sk->SetAnimation(0, "add", false);
    engine::WhenAnimationEnds(*this, *sk, entry, finish);
}

void TreasureChestWindow::OnClickTopClose() { ShowEnd(false); }

bool TreasureChestWindow::OnLobbyBackKey() {
    if (topCloseBtn && topCloseBtn->activeSelf()) OnClickTopClose();
    return true;
}

void TreasureChestWindow::ShowEnd(bool showAD) {
    if (endStarted_ || !session_) return;
    endStarted_ = true;
    StartRoutine(EndSequence(showAD));
}

engine::Routine TreasureChestWindow::EndSequence(bool showAD) {
    const std::shared_ptr<ChestSession> s = session_;
    if (engine::GameObject* b = clickBtn.Get()) T::Scale(b->transform(), 0.0f, 0.08f);
    if (engine::GameObject* b = clickADBtn.Get()) T::Scale(b->transform(), 0.0f, 0.08f);
    if (card1 || card2 || card3) {
        if (card1) T::Scale(card1->transform(), 0.0f, 0.08f).SetDelay(0.08f);
        if (card2) T::Scale(card2->transform(), 0.0f, 0.08f).SetDelay(0.16f);
        if (card3) {
            const engine::Ref<TreasureChestWindow> self(this);
            T::Scale(card3->transform(), 0.0f, 0.08f).SetDelay(0.24f).OnComplete([self] {
                if (self && self->fx_baoxiang_lizi) engine::Destroy(self->fx_baoxiang_lizi.Get());
            });
        }
        if (treasureChest) T::Scale(treasureChest->transform(), 0.0f, 0.08f).SetDelay(0.32f);
        co_await engine::WaitForSeconds{0.4f};
    } else {
        if (treasureChest) T::Scale(treasureChest->transform(), 0.0f, 0.08f);
        co_await engine::WaitForSeconds{0.08f};
    }
    for (auto* ref : {&card1, &card2, &card3, &treasureChest, &fx_baoxiang_lizi, &fx_ui_baoxiang_suolian})
        if (engine::GameObject* go = ref->Get()) engine::Destroy(go);
    co_await engine::WaitForSeconds{0.2f};
    // The window goes first; the counter and the rewards after it, so the
    // flights land on the lobby and not behind the window.
    if (windowStatus != WindowStatus::Close && windowStatus != WindowStatus::CloseAnim)
        UIManager::CloseUIWindow(this, true);
    PayOut(*s, showAD);
}

void TreasureChestWindow::PayOut(ChestSession& s, bool showAD) {
    if (s.paid) return;
    const bool card3 = s.drawn && s.videoPaid;
    std::int32_t gold = 0;
    std::vector<RewardObj> boosters;
    RecordManager::WriteGroup([&] {
        UserData& user = UserData::Instance();
        switch (s.chestType) {
            case 1: user.UseStarBox(); break;
            case 2: user.AddNexMagicBoxLevel(); break;
            default: user.SetXinshibaoxiangEnd(); break;
        }
        gold = 0;
        boosters.clear();
        if (!s.drawn) return;
        for (int k = 0; k < 3; ++k) {
            if (k == 2 && !card3) continue;
            const std::int32_t id = s.id[k], num = s.num[k];
            if (id == 8) gold += num;
            else Credit(s.chestType, id, num);
            // Boosters of the window's own payout fly; one paid by a video
            // that came after the close is only credited.
            if (id != 7 && id != 8 && chest::KnownReward(id) && (k < 2 || showAD)) boosters.emplace_back(id, num);
        }
        user.AddUserGold(gold);
    });
    s.paid = true;
    s.card3Paid = card3;
    if (s.drawn)
        for (int k = 0; k < 3; ++k)
            if (k < 2 || card3) LogCard(s.chestType, k, s.id[k], s.num[k]);

    if (LevelSceneEvent* ev = LevelSceneEvent::Instance()) {
        if (s.chestType == 1) ev->InitStarBox();
        else if (s.chestType == 2) ev->InitMagicBox();
    }
    // The coins count up on the top bar as they land.
    if (LevelSceneFX* fx = LevelSceneFX::Instance()) {
        if (LevelScene* scene = LevelScene::Instance())
            levelui::SetText(scene->Top_GoldText.Get(), std::to_string(UserData::Instance().GetUserGold() - gold));
        // The limited chest asks for a rating once its coins have landed,
        // unless the rate-us prompt is already due.
        fx->AddGold2(gold, s.chestType == 3 && !UserData::Instance().GetRateUs());
        fx->GiveProps(boosters, 1, nullptr, nullptr);
    }
}

void TreasureChestWindow::PayLateCard3(ChestSession& s) {
    if (!s.paid || s.card3Paid || !s.drawn || !s.videoPaid) return;
    RecordManager::WriteGroup([&] { Credit(s.chestType, s.id[2], s.num[2]); });
    s.card3Paid = true;
    LogCard(s.chestType, 2, s.id[2], s.num[2]);
}
