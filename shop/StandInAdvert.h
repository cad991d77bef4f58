#pragma once
// The desktop's stand-in adverts, for the game in its window: a plain
// full-screen advert of our own in place of the Android side's mediation.
//
// A rewarded video counts down (the setting "standInAdvertSeconds", 5 s of
// real time by default; the game's time stands still while an advert shows)
// and only then reports its reward; its close control can be pressed at any
// time, and a video closed before the count reached 0 earns nothing. An
// interstitial shows 2 s and closes by itself; it pays nothing. The advert
// speaks to the game as the Android side does, by native messages to
// "ADAgent" ("onAdShow", "onRewarded", "onAdClosed"), so the game pays it
// through the same flow as a real one.
//
// StandInAdvertSide wraps the desktop's Android side: it answers that an
// advert is ready and shows the stand-in; every other call goes to the
// wrapped side. The executable installs it only when it has a window;
// headless, no advert is ever ready unless a test scripts one.
//
// Children of the window: Screen, Screen/advertTitle, Screen/countdown,
// Screen/CloseBtn.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Graphic.h"
#include "platform/AndroidBridge.h"
#include "shop/ShopWindowBase.h"

class StandInAdvertWindow : public StillShopWindow {
public:
    enum class Kind { Video, Interstitial };
    static constexpr float kInterstitialSeconds = 2.0f;
    static constexpr float kDefaultVideoSeconds = 5.0f;
    // The video's countdown: the setting, else 5 s.
    static float VideoSeconds();

    // Opens the advert for `place` (the partner place of a video, the place
    // of an interstitial). One advert at a time: a second asks while one
    // shows are closed as not shown.
    static void Show(Kind kind, const std::string& place);

    engine::Ref<engine::Text> advertTitle, countdown;

    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    void OnClickClose() override;

    float Left() const { return left_; }
    bool Earned() const { return earned_; }

protected:
    void Update() override;

private:
    void Begin(Kind kind, const std::string& place);
    void Finish();
    void Send(const char* method) const;
    void ShowLeft();

    Kind kind_ = Kind::Video;
    std::string place_;
    std::string adId_;
    float left_ = 0;
    bool earned_ = false;
    bool running_ = false;
};

namespace shop {

class StandInAdvertSide : public platform::AndroidSide {
public:
    explicit StandInAdvertSide(std::shared_ptr<platform::AndroidSide> inner);
    std::shared_ptr<platform::JavaObject> CurrentActivity() override;
    void CallStatic(const std::string& javaClass, const std::string& method) override {
        inner_->CallStatic(javaClass, method);
    }
    std::shared_ptr<platform::JavaObject> GetStaticObject(const std::string& javaClass,
                                                          const std::string& field) override {
        return inner_->GetStaticObject(javaClass, field);
    }
    void LineWithoutSink(const std::string& channel, const std::string& line) override {
        inner_->LineWithoutSink(channel, line);
    }

private:
    std::shared_ptr<platform::AndroidSide> inner_;
    std::shared_ptr<platform::JavaObject> activity_;
};

}  // namespace shop
