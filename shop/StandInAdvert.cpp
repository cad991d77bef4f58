/*
 * Plays a timed window in place of a real advert and reports its course to the "ADAgent" object by
 * message. StandInAdvertSide wraps another Android side: its activity handles the show and
 * availability calls itself and forwards the others. Show opens the window, Begin sets up one run,
 * and Update counts it down. The results are messages too, with onAdShow at the start, onRewarded
 * when a video's time is up and onAdClosed at the end, so whoever asked gets no return value.
 */
#include "shop/StandInAdvert.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/GameSettings.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"

namespace {

constexpr const char* kWindowName = "StandInAdvertWindow";
constexpr const char* kSetting = "standInAdvertSeconds";

std::string AdvertText(StandInAdvertWindow::Kind kind, const std::string& place, const std::string& adId) {
    // The ordered variant writes the fields in the order they are set here, and dump escapes
    // quotes in the place name.
    nlohmann::ordered_json j;
    j["type"] = kind == StandInAdvertWindow::Kind::Video ? "video" : "interstitial";
    j["name"] = "standin";
    j["page"] = place;
    j["adId"] = adId;
    return j.dump();
}

struct StandInCount {
    explicit StandInCount(engine::Runtime&) {}
    std::int64_t shown = 0;
};

}  // namespace

float StandInAdvertWindow::VideoSeconds() {
    const std::string text = GameSettings::Get(kSetting);
    if (text.empty()) return kDefaultVideoSeconds;
    const auto seconds = StringUtils::ParseDouble(text);
    // Written as !(x > 0) because a NaN fails every comparison: this form refuses it, where x <= 0
    // would let it through. Exactly 600 is accepted.
    if (!seconds || !(*seconds > 0) || *seconds > 600) {
        engine::Log::Warning(std::string("setting ->") + kSetting + "<- is not a number of seconds above 0 up to 600: " +
                             text + "; the stand-in advert runs 5 s");
        return kDefaultVideoSeconds;
    }
    return static_cast<float>(*seconds);
}

void StandInAdvertWindow::Show(Kind kind, const std::string& place) {
    auto* w = dynamic_cast<StandInAdvertWindow*>(UIManager::GetUI(kWindowName));
    // A window that is still up but has finished its run may be opened again. One that is running
    // is left alone, and the null then takes the same path as a window that failed to open.
    if (!w || !w->running_) w = dynamic_cast<StandInAdvertWindow*>(UIManager::OpenUIWindow(kWindowName));
    else w = nullptr;
    if (!w) {
        // Told as a failed load, so whoever asked hears that nothing plays.
        engine::Log::Info("stand-in advert for ->" + place + "<- not shown: another is on screen");
        platform::AndroidBridge::SendMessage("ADAgent", "onAdError", AdvertText(kind, place, "standin-none"));
        return;
    }
    w->Begin(kind, place);
}

void StandInAdvertWindow::OnInit() {
    advertTitle = engine::Ref<engine::Text>(GetText("advertTitle"));
    countdown = engine::Ref<engine::Text>(GetText("countdown"));
    const engine::Ref<StandInAdvertWindow> self(this);
    GetButton("CloseBtn")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void StandInAdvertWindow::Begin(Kind kind, const std::string& place) {
    kind_ = kind;
    place_ = place;
    // Raised before use, so the first advert of a runtime is "standin-1". A refused advert takes
    // no number.
    adId_ = "standin-" + std::to_string(++engine::Runtime::Get().Service<StandInCount>().shown);
    left_ = kind == Kind::Video ? VideoSeconds() : kInterstitialSeconds;
    earned_ = false;
    running_ = true;
    levelui::SetText(advertTitle.Get(), kind == Kind::Video ? "Advert (desktop stand-in)" : "Interstitial (desktop stand-in)");
    ShowLeft();
    // Sent last, because the message carries the kind, place and id set above.
    Send("onAdShow");
}

void StandInAdvertWindow::Update() {
    if (!running_) return;
    // Real time: the game's clock stands still while an advert shows.
    left_ = std::max(0.0f, left_ - engine::Time::unscaledDeltaTime());
    if (left_ <= 0) {
        if (kind_ == Kind::Interstitial) {
            Finish();
            return;
        }
        // A video stays open at zero until it is closed by hand, so Update passes here every
        // frame; the flag lets the reward out only once per run. An interstitial never gets this
        // far, since it closes itself above.
        if (!earned_) {
            earned_ = true;
            Send("onRewarded");
        }
    }
    ShowLeft();
}

void StandInAdvertWindow::ShowLeft() {
    // Rounded up: 4.2 seconds left reads as 5, and 0 appears only when the time is really over.
    const int seconds = static_cast<int>(std::ceil(left_));
    std::string text;
    if (kind_ == Kind::Interstitial) text = "Closes in " + std::to_string(seconds) + " s";
    else if (earned_) text = "Reward earned: close the advert";
    else text = "Reward in " + std::to_string(seconds) + " s (closing now earns nothing)";
    levelui::SetText(countdown.Get(), text);
}

void StandInAdvertWindow::OnClickClose() {
    if (running_) Finish();
}

void StandInAdvertWindow::Finish() {
    // Cleared first, since Update and OnClickClose both test it: a further click or frame while
    // the window closes sends no second onAdClosed.
    running_ = false;
    Send("onAdClosed");
    UIManager::CloseUIWindow(this, false);
}

void StandInAdvertWindow::Send(const char* method) const {
    platform::AndroidBridge::SendMessage("ADAgent", method, AdvertText(kind_, place_, adId_));
}

// ---- the side ---------------------------------------------------------------------------

namespace shop {
namespace {

std::string FirstText(const platform::JavaArgs& args) {
    // A missing first argument, or one that is not a string, gives an empty place, and the advert
    // still runs.
    return !args.empty() && std::holds_alternative<std::string>(args[0]) ? std::get<std::string>(args[0]) : std::string();
}

class StandInActivity : public platform::JavaObject {
public:
    explicit StandInActivity(std::shared_ptr<platform::JavaObject> inner) : inner_(std::move(inner)) {}
    std::string Name() const override { return inner_ ? inner_->Name() : "activity"; }
    void Call(const std::string& method, const platform::JavaArgs& args) override {
        if (method == "ShowRewardedVideo") StandInAdvertWindow::Show(StandInAdvertWindow::Kind::Video, FirstText(args));
        else if (method == "ShowInterstitialAd")
            StandInAdvertWindow::Show(StandInAdvertWindow::Kind::Interstitial, FirstText(args));
        else if (inner_) inner_->Call(method, args);
    }
    bool CallBool(const std::string& method, const platform::JavaArgs& args) override {
        // There is nothing to load, so the answer is yes even while an advert is running; Show is
        // where a second one gets refused.
        if (method == "hasVideo" || method == "hasInterstitial") return true;
        return inner_ && inner_->CallBool(method, args);
    }

private:
    std::shared_ptr<platform::JavaObject> inner_;
};

}  // namespace

StandInAdvertSide::StandInAdvertSide(std::shared_ptr<platform::AndroidSide> inner) : inner_(std::move(inner)) {}

std::shared_ptr<platform::JavaObject> StandInAdvertSide::CurrentActivity() {
    // Made on the first call and then kept, so callers share one object and the inner side is
    // asked for its activity just once. With no inner side the wrapper still shows adverts,
    // ignores other calls and answers false to other questions.
    if (!activity_) activity_ = std::make_shared<StandInActivity>(inner_ ? inner_->CurrentActivity() : nullptr);
    return activity_;
}

}  // namespace shop
