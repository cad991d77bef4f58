/*
 * Lets a test run code that shows adverts, sells packs or ends a level, then check what that code
 * asked for. A call is appended as a text line before any answer or default handling runs, so
 * lines caused by a callback come after the line of the call itself. Started videos and purchases
 * wait in one shared list until the test finishes them, which lets it choose the moment of the
 * answer. The shop double and the end-window double keep separate lists, so the order of calls
 * between the two can't be read from them.
 */
#pragma once
// A test double of the level windows' shop side: it records every call in
// order as one text each, answers rewarded videos with what the test set,
// and closes the unlock window as the default does.
// InstallRecordingLevelShop registers one for the current runtime.
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "level/LevelServices.h"

struct RecordingLevelShop : LevelShop {
    // Called and Count compare whole lines, so a change to a text built below also changes what
    // tests must expect.
    std::vector<std::string> calls;
    std::vector<data::AdjustEventKey> events;
    // Decides both video calls. While it is false, PlayRewardVideo returns false and drops done
    // without calling it.
    bool videoAvailable = false;

    bool ShowRewardVideo(const std::string& place) override {
        calls.push_back("ShowRewardVideo " + place);
        return videoAvailable;
    }
    // Videos and purchases that started: the test answers them later
    // (Finish), in any order and as often as it likes.
    std::vector<std::function<void(bool)>> pending;
    bool PlayRewardVideo(const std::string& place, std::function<void(bool)> done) override {
        calls.push_back("PlayRewardVideo " + place);
        if (videoAvailable) pending.push_back(std::move(done));
        return videoAvailable;
    }
    // While this is false, Pay answers done(false) inside the call itself, unlike a video that
    // can't start, whose done is not called.
    bool storeAvailable = false;
    void Pay(const std::string& productId, std::int32_t origin, std::function<void(bool)> done) override {
        calls.push_back("Pay " + productId + " " + std::to_string(origin));
        if (storeAvailable) pending.push_back(std::move(done));
        else if (done) done(false);
    }
    // Answers the last started video or purchase.
    void Finish(bool ok) {
        // The entry stays in the list, so a second Finish answers the same video or purchase
        // again. With nothing pending the call does nothing.
        if (pending.empty()) return;
        // Copied out first, because the callback may start another video or purchase, and that
        // push could move the stored function while it runs.
        auto done = pending.back();
        if (done) done(ok);
    }
    void ShowInterstitial(std::string_view place) override { calls.push_back("Interstitial " + std::string(place)); }
    // The number argument is not recorded, so a test can check the state but not the value passed
    // with it.
    void AliyunLevelLog(std::string_view state, std::int64_t) override {
        calls.push_back("AliyunLevelLog " + std::string(state));
    }
    void OndelLevelLog(std::string_view event, std::int64_t) override {
        calls.push_back("OndelLevelLog " + std::string(event));
    }
    void OndelLevelLogSuccess() override { calls.push_back("OndelLevelLogSuccess"); }
    void OndelLevelLogFailQuit(bool isQuit) override {
        calls.push_back(std::string("OndelLevelLogFailQuit ") + (isQuit ? "quit" : "fail"));
    }
    void FailLevel(std::int32_t level) override { calls.push_back("FailLevel " + std::to_string(level)); }
    // Counts exact matches: after two PassLevel(7) calls, "PassLevel 7" gives 2 while "PassLevel"
    // gives 0.
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& c : calls) n += c == line;
        return n;
    }
    void OpenBuyLivesWindow() override { calls.push_back("BuyLivesWindow"); }
    void OpenGameShopWindow() override { calls.push_back("GameShopWindow"); }
    // Rewards of id 3 with 2 pieces and id 5 with 1 give "PropUnLockReward 3x2 5x1"; an empty list
    // gives the bare name.
    void PropUnLockReward(const std::vector<RewardObj>& rewards) override {
        std::string line = "PropUnLockReward";
        for (const auto& r : rewards) line += " " + std::to_string(r.rewardID) + "x" + std::to_string(r.rewardNum);
        calls.push_back(line);
        // The qualified name runs the default handling. An unqualified call would come back to
        // this override without end.
        LevelShop::PropUnLockReward(rewards);
    }
    // Kept twice: the key in events for typed checks, its name in calls for its place among the
    // other calls.
    void AddEvent(data::AdjustEventKey key) override {
        events.push_back(key);
        calls.push_back("AddEvent " + std::string(data::DataAdjustEvent::KeyName(key)));
    }
    void AliyunAdsLog(std::string_view type, std::string_view place, std::string_view state,
                      std::string_view platform) override {
        calls.push_back("AliyunAdsLog " + Join({type, place, state, platform}));
    }
    void OndelAdsLog(std::string_view type, std::string_view place, std::string_view state,
                     std::string_view platform) override {
        calls.push_back("OndelAdsLog " + Join({type, place, state, platform}));
    }
    void AliyunPropLog(std::string_view getPlace, std::string_view usePlace, std::int32_t item, std::int32_t count,
                       std::int32_t isAdd) override {
        calls.push_back("AliyunPropLog " + Join({getPlace, usePlace}) + " " + std::to_string(item) + " " +
                        std::to_string(count) + " " + std::to_string(isAdd));
    }
    void OndelPropLog(std::string_view event, std::string_view source, std::int32_t item, std::int32_t count,
                      bool isAdd, std::string_view kind) override {
        // A line reads, for example, "OndelPropLog resget prop_get_cdkey 99 5 add Ticket".
        // AliyunPropLog writes its own isAdd as a plain number instead.
        calls.push_back("OndelPropLog " + Join({event, source}) + " " + std::to_string(item) + " " +
                        std::to_string(count) + " " + (isAdd ? "add" : "use") + " " + std::string(kind));
    }
    void AliyunLoginLog(std::string_view state) override { calls.push_back("AliyunLoginLog " + std::string(state)); }
    void OndelLaunchAndUserExit(std::string_view page, std::string_view destination) override {
        calls.push_back("OndelLaunchAndUserExit " + Join({page, destination}));
    }
    void EnterLevel(std::int32_t level) override { calls.push_back("EnterLevel " + std::to_string(level)); }
    void PassLevel(std::int32_t level) override { calls.push_back("PassLevel " + std::to_string(level)); }
    void UploadGaid() override { calls.push_back("UploadGaid"); }

    bool Called(const std::string& line) const {
        for (const auto& c : calls)
            if (c == line) return true;
        return false;
    }

private:
    // The separator depends on the text so far, not on the part: "a", "", "b" gives two spaces
    // between a and b, while an empty first part leaves no trace.
    static std::string Join(std::initializer_list<std::string_view> parts) {
        std::string out;
        for (auto p : parts) out += (out.empty() ? "" : " ") + std::string(p);
        return out;
    }
};

// A double of the windows that end a level: records each opening in order,
// keeps the last offer of moves for the test to answer, and books the win as
// the default does.
struct RecordingEndWindows : LevelEndWindows {
    std::vector<std::string> calls;
    MoveOffer offer;
    bool interstitialThrows = false;

    // The tip closes inside the call, so whatever follows it has already run when this returns. An
    // empty closed would throw std::bad_function_call.
    bool OpenTipWin(std::function<void()> closed) override {
        calls.push_back("TipWinWindow");
        closed();
        return true;
    }
    void ShowInterstitial(std::string_view place) override {
        calls.push_back("Interstitial " + std::string(place));
        // Thrown after the line is recorded, so a test of the failure can still see that the
        // advert was asked for.
        if (interstitialThrows) throw std::runtime_error("no advert");
    }
    void OpenBuyMove(const MoveOffer& o) override {
        calls.push_back("BuyMoveWindow");
        // Each new offer replaces the one before; nothing is answered until the test uses the kept
        // copy.
        offer = o;
    }
    void OpenWinWindow() override {
        calls.push_back("WinWindow");
        LevelEndWindows::OpenWinWindow();
    }
};

inline std::shared_ptr<RecordingEndWindows> InstallRecordingEndWindows() {
    auto w = std::make_shared<RecordingEndWindows>();
    // The services and the test share one object, so settings changed after installing still take
    // effect.
    LevelServices::SetEndWindows(w);
    return w;
}

// Makes a recording shop and registers it for the current runtime.
inline std::shared_ptr<RecordingLevelShop> InstallRecordingLevelShop() {
    auto shop = std::make_shared<RecordingLevelShop>();
    LevelServices::SetShop(shop);
    return shop;
}
