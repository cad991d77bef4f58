#include "events/SigninWindow.h"

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "lobby/LobbyServices.h"

namespace events {
namespace {

struct SigninGrantHolder {
    explicit SigninGrantHolder(engine::Runtime&) {}
    std::function<void(bool)> grant;
};

SigninGrantHolder& Holder() { return engine::Runtime::Get().Service<SigninGrantHolder>(); }

}  // namespace

void SetSigninGrant(std::function<void(bool)> grant) { Holder().grant = std::move(grant); }

void SigninGrant(bool isAD) {
    const auto grant = Holder().grant;
    if (!grant) {
        engine::Log::Warning("sign-in: no grant is registered; the claim pays nothing");
        return;
    }
    grant(isAD);
}

}  // namespace events

namespace {

constexpr const char* kLightFx = "FXPre/UI/fx_icon_reward_daoju_light/fx_icon_reward_daoju_light";

// Where the day items sit in the list: days 1 to 6 in two rows of three,
// day 7 across the row below them.
engine::Vec2 DayPosition(std::int32_t day) {
    if (day == 7) return {0, -430};
    const std::int32_t i = day - 1;
    return {static_cast<float>(-250 + 250 * (i % 3)), static_cast<float>(i < 3 ? 0 : -215)};
}

}  // namespace

// ---- one day ------------------------------------------------------------------------------

void SigninDay::Resolve() {
    engine::Transform* t = transform();
    auto go = [t](const char* path) {
        engine::Transform* c = t->Find(path);
        return engine::Ref<engine::GameObject>(c ? c->gameObject() : nullptr);
    };
    auto text = [t](const char* path) {
        engine::Transform* c = t->Find(path);
        return engine::Ref<engine::Text>(c ? c->gameObject()->GetComponent<engine::Text>() : nullptr);
    };
    auto image = [t](const char* path) {
        engine::Transform* c = t->Find(path);
        return engine::Ref<engine::Image>(c ? c->gameObject()->GetComponent<engine::Image>() : nullptr);
    };
    state1 = go("state1");
    state2 = go("state2");
    state3 = go("state3");
    state1Text = text("state1/state1Text");
    state2Text = text("state2/state2Text");
    state3Text = text("state3/state3Text");
    state1NumText = text("state1/state1NumText");
    state2NumText = text("state2/state2NumText");
    state1Image = image("state1/state1Image");
    state2Image = image("state2/state2Image");
    state3Image = image("state3/state3Image");
}

void SigninDay::Only(engine::GameObject* shown) {
    for (engine::GameObject* g : {state1.Get(), state2.Get(), state3.Get()}) levelui::SetActive(g, g && g == shown);
}

void SigninDay::InitSigninDay(std::int32_t day) {
    Resolve();
    const std::int32_t n = UserData::Instance().GetSigninNum();
    nowDay = day;
    const std::string label = StringUtils::Replace(LanguageManager::GetTextByKey("Days"), "^", std::to_string(day));
    for (engine::Text* t : {state1Text.Get(), state2Text.Get(), state3Text.Get()}) levelui::SetText(t, label);
    const std::string icon = "UI/SigninWindow/sign_icon_" + std::to_string(day);
    for (engine::Image* i : {state1Image.Get(), state2Image.Get()})
        if (i) i->SetSprite(icon);
    if (day < n) {
        Only(state3.Get());
    } else if (day == n) {
        Only(state1.Get());
        ShowNum(state1NumText.Get());
        StartRoutine(Today());
    } else {
        Only(state1.Get());
        ShowNum(state1NumText.Get());
    }
}

engine::Routine SigninDay::Today() {
    co_await engine::WaitForSeconds{0.2f};
    AudioPlayManager::PlaySFX2D(
        data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::ui_sign7, data::AudioType::name), true);
    if (engine::Image* img = state2Image.Get()) {
        engine::Transform* t = img->transform();
        engine::Tweens::Sequence(t)
            .Append(engine::Tweens::Scale(t, 1.3f, 0.2f))
            .Append(engine::Tweens::Scale(t, 0.8f, 0.1f))
            .Append(engine::Tweens::Scale(t, 1.1f, 0.1f))
            .Append(engine::Tweens::Scale(t, 0.92f, 0.1f))
            .Append(engine::Tweens::Scale(t, 1.0f, 0.05f));
    }
    if (engine::GameObject* fx = engine::Instantiate(kLightFx, transform())) {
        fx->transform()->SetLocalPosition({0, 0, 0});
        engine::Destroy(fx, 1.2f);
    }
    Only(state2.Get());
    ShowNum(state2NumText.Get());
}

void SigninDay::ShowNum(engine::Text* stateNumText) {
    if (!stateNumText) return;
    using Col = data::ConfigSign7Type;
    std::string id, num;
    try {
        const auto& t = data::DataConfigSign7::Instance();
        const std::string key = "A" + std::to_string(nowDay);
        id = t.GetContentByKeyAndType(key, Col::Reward1);
        num = t.GetContentByKeyAndType(key, Col::Number1);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("sign-in table ConfigSign7: ") + e.what());
    }
    const bool gold = StringUtils::ParseInt(id) == 8;
    levelui::SetActive(stateNumText->gameObject(), gold);
    if (gold) levelui::SetText(stateNumText, num);
}

// ---- the window ---------------------------------------------------------------------------

void SigninWindow::OnInit() {
    tomorrowTime = engine::Ref<engine::Text>(GetText("tomorrowTime"));
    Signin_title = engine::Ref<engine::Text>(GetText("Signin_title"));
    Signin_tip = engine::Ref<engine::Text>(GetText("Signin_tip"));
    txt_claimBtn = engine::Ref<engine::Text>(GetText("txt_claimBtn"));
    txt_videoBtn = engine::Ref<engine::Text>(GetText("txt_videoBtn"));
    DayObj = engine::Ref<engine::GameObject>(GetObject("DayObj"));
    SigninDay7 = engine::Ref<engine::GameObject>(GetObject("SigninDay7"));
    MainBtn = engine::Ref<engine::GameObject>(GetObject("MainBtn"));
    ADBtn = engine::Ref<engine::GameObject>(GetObject("ADBtn"));
    const engine::Ref<SigninWindow> self(this);
    GetButton("MainBtn")->onClick.Add([self] {
        if (self) self->OnClickSignin();
    });
    GetButton("ADBtn")->onClick.Add([self] {
        if (self) self->OnClickAD();
    });
    GetButton("CloseBtn")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void SigninWindow::OnOpen() {
    auto& shop = LevelServices::Shop();
    // An opener that did not look whether today is signed (the popup after
    // a win) shows the days without the claim buttons.
    const bool claimable = !UserData::Instance().GetTodaySinin();
    levelui::SetActive(MainBtn.Get(), claimable);
    levelui::SetActive(ADBtn.Get(), claimable);
    shop.AddEvent(data::AdjustEventKey::EM2_signin_video_ad_imp);
    levelui::SetText(Signin_title.Get(), LanguageManager::GetTextByKey("Signin_title"));
    levelui::SetText(Signin_tip.Get(), LanguageManager::GetTextByKey("Signin_tip"));
    levelui::SetText(txt_claimBtn.Get(), LanguageManager::GetTextByKey("PropUnlock_btn"));
    levelui::SetText(txt_videoBtn.Get(), LanguageManager::GetTextByKey("Free"));

    ClearDays();
    auto make = [this](engine::GameObject* from, std::int32_t day) {
        if (!from) return;
        from->SetActive(true);
        engine::GameObject* copy = engine::Instantiate(*from, from->transform()->parent());
        copy->SetName("Day" + std::to_string(day));
        if (auto* rt = copy->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(DayPosition(day));
        if (auto* item = copy->GetComponent<SigninDay>()) item->InitSigninDay(day);
        dayList.emplace_back(copy);
        from->SetActive(false);
    };
    for (std::int32_t day = 1; day <= 6; ++day) make(DayObj.Get(), day);
    make(SigninDay7.Get(), 7);

    shop.AliyunAdsLog("video", "signday", "exposure", "MoPub");
    shop.OndelAdsLog("video", "vadsignin", "show_button", "MoPub");
    Update();
}

void SigninWindow::Update() {
    levelui::SetText(tomorrowTime.Get(), UserData::Instance().GetNextSigninTime());
}

void SigninWindow::ClearDays() {
    for (auto& d : dayList)
        if (engine::GameObject* g = d.Get()) engine::Destroy(g);
    dayList.clear();
}

void SigninWindow::OnClose() {
    ClearDays();
    LobbyServices::Analytics().EventLog("sign", "close");
}

void SigninWindow::OnClickSignin() {
    LobbyServices::Analytics().EventLog("sign", "receive");
    events::SigninGrant(false);
}

void SigninWindow::OnClickAD() {
    // The doubled claim is paid by the advert side when the video ends.
    if (!LevelServices::Shop().ShowRewardVideo("signday")) ShowNoVideoTip();
    LobbyServices::Analytics().EventLog("sign", "receive");
}
