// The Java bridge's router and its three Android sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "platform/AndroidBridge.h"
#include "platform/DesktopAndroidSide.h"
#include "platform/testing/ScriptedAndroidSide.h"

namespace {

using platform::AndroidBridge;

// Adds nothing to the base fixture; it gives the router tests their name and is the base of the
// desktop-side fixture below. In all of them `rt().Step(1)` is the frame that delivers what was
// queued.
class BridgeTest : public testsupport::EngineTest {};

// Sends one message from its Update, as game code running mid-frame would.
struct Sender : engine::Behaviour {
    // Limits the component to one message however many frames run; otherwise each Update would
    // queue another, and one would still be waiting when the test ends.
    bool sent = false;
    void Update() override {
        if (sent) return;
        sent = true;
        AndroidBridge::SendMessage("ADAgent", "GetGaid", "mid-frame");
    }
};

// Holds only while no side is left installed from another test in the same process, since later
// tests here do install one.
TEST_F(BridgeTest, WithoutASideThereIsNothingToCall) { EXPECT_EQ(AndroidBridge::Side(), nullptr); }

TEST_F(BridgeTest, MessagesArriveInOrderAtTheStartOfTheNextFrame) {
    std::vector<std::string> got;
    AndroidBridge::Listen("GoogleIAP", "JavaCallPayFailed", [&](const std::string& t) { got.push_back("fail " + t); });
    AndroidBridge::Listen("ADAgent", "GetGaid", [&](const std::string& t) {
        got.push_back("gaid " + t + " frame " + std::to_string(engine::Time::frameCount()));
    });
    AndroidBridge::SendMessage("GoogleIAP", "JavaCallPayFailed", "a");
    AndroidBridge::SendMessage("GoogleIAP", "JavaCallPayFailed", "b");
    // Both handlers are already registered, so an empty list here shows that sending only queues
    // and never calls straight through.
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(AndroidBridge::Pending(), 2u);

    engine::GameObject::Create("sender")->AddComponent<Sender>();
    // Read before stepping, as the base for the last check. If it is 10, the first Step runs frame
    // 11, where Update sends, and the handler sees frame 12, which is frame + 2.
    const long long frame = engine::Time::frameCount();
    rt().Step(1);
    // The two queued before the frame came at its start; the one sent in
    // its Update waits for the next.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "fail a");
    EXPECT_EQ(got[1], "fail b");
    rt().Step(1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], "gaid mid-frame frame " + std::to_string(frame + 2));
}

// Covers three ways to have no receiver: a known object without the method, an unknown object, and
// an object whose listener was removed. The counter must stay at 0 through all of them.
TEST_F(BridgeTest, AnUnknownMethodOrAForgottenObjectIsDropped) {
    int calls = 0;
    AndroidBridge::Listen("ADAgent", "GetGaid", [&](const std::string&) { ++calls; });
    AndroidBridge::SendMessage("ADAgent", "NoSuchMethod", "x");
    AndroidBridge::SendMessage("NoSuchObject", "GetGaid", "x");
    rt().Step(1);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log_->Contains("ADAgent.NoSuchMethod"));
    AndroidBridge::Forget("ADAgent");
    // Sent after Forget, so this covers new messages only, not one that was already queued when
    // the object was forgotten.
    AndroidBridge::SendMessage("ADAgent", "GetGaid", "x");
    rt().Step(1);
    EXPECT_EQ(calls, 0);
}

// The throwing handler's message is queued first and both are delivered in one Step. A count of 1
// therefore shows that the rest of the queue still ran, and reaching that check shows that the
// exception did not leave Step.
TEST_F(BridgeTest, AHandlerThatThrowsStopsNeitherTheQueueNorTheGame) {
    int calls = 0;
    AndroidBridge::Listen("A", "bad", [](const std::string&) { throw std::runtime_error("broken handler"); });
    AndroidBridge::Listen("A", "good", [&](const std::string&) { ++calls; });
    AndroidBridge::SendMessage("A", "bad", "");
    AndroidBridge::SendMessage("A", "good", "");
    rt().Step(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(BridgeTest, TheScriptedSideRecordsCallsAndAnswersItsScript) {
    auto side = platform::InstallScriptedAndroidSide();
    // Answers are keyed by the bare method name, without the "activity." prefix that the recorded
    // calls carry. A method with no entry, such as IsDebug below, answers false.
    side->answers["hasVideo"] = true;
    auto activity = AndroidBridge::Side()->CurrentActivity();
    ASSERT_TRUE(activity);
    EXPECT_TRUE(activity->CallBool("hasVideo", {std::string("vadbuymoves")}));
    EXPECT_FALSE(activity->CallBool("IsDebug", {}));
    // Mixes an object, a list and a bool to pin down how each is recorded: the object as
    // `<activity>`, the list in brackets with no space after its comma, the bool as a word.
    activity->Call("InitIAP", {activity, std::vector<std::string>{"a", "b"}, true});
    EXPECT_EQ(side->calls, (std::vector<std::string>{"activity.hasVideo(vadbuymoves)", "activity.IsDebug()",
                                                     "activity.InitIAP(<activity>, [a,b], true)"}));
    // The flag is read at each request, so clearing it after an activity was handed out makes the
    // next request return null.
    side->hasActivity = false;
    EXPECT_EQ(AndroidBridge::Side()->CurrentActivity(), nullptr);
}

// Builds desktop sides over fixed file names, so a second Make in one test acts as a new run of
// the game that finds the files of the first. The purchase question goes to the fixture instead of
// a person: each product asked about is noted in `asked`, and `answerNow` decides the reply.
class DesktopSideTest : public BridgeTest {
protected:
    std::shared_ptr<platform::DesktopAndroidSide> Make(bool developer) {
        platform::DesktopSideOptions o;
        o.developer = developer;
        o.logFile = LogFile();
        o.sandboxFile = engine::Paths::PersistentDataPath() / platform::DesktopAndroidSide::kSandboxFileName;
        o.packageName = "com.swapstead.game";
        // The callback captures the fixture, so it must not be called after the test ends. It
        // answers before returning, which means a Pay has its result queued by the time the call
        // comes back.
        o.askToBuy = [this](const std::string& product, std::function<void(bool)> answer) {
            asked.push_back(product);
            if (answerNow) answer(*answerNow);
        };
        auto side = std::make_shared<platform::DesktopAndroidSide>(o);
        // Replaces the side installed before, but listeners stay registered; the sandbox test
        // relies on this when it queries through its second side.
        AndroidBridge::SetSide(side);
        return side;
    }
    std::filesystem::path LogFile() const {
        return engine::Paths::PersistentDataPath() / platform::DesktopAndroidSide::kLogFileName;
    }
    std::vector<std::string> asked;
    // Three states: empty leaves the question unanswered, false cancels the purchase, true buys.
    std::optional<bool> answerNow;
    // A missing file gives an empty list, because the read loop never starts. A line that is not
    // valid JSON makes parse throw, which fails the test.
    std::vector<nlohmann::json> LogLines() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(LogFile());
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(DesktopSideTest, ItGivesNothingAwayAndAnswersDebugOnlyToDevelopers) {
    for (bool developer : {false, true}) {
        auto side = Make(developer);
        auto activity = side->CurrentActivity();
        EXPECT_EQ(activity->CallBool("IsDebug", {}), developer);
        EXPECT_FALSE(activity->CallBool("hasVideo", {std::string("vadbuymoves")}));
        EXPECT_FALSE(activity->CallBool("hasInterstitial", {std::string("InterstitialWin")}));
        // Developers get the sandbox store, which sells nothing without a Buy.
        EXPECT_EQ(side->GetStaticObject("com.tolvanegamesdk.PurchaseActivity", "Instance") != nullptr, developer);
    }
}

// The developer's sandbox store: nothing without Buy; a bought receipt is
// kept and delivered again at every query until the game acknowledges it.
TEST_F(DesktopSideTest, TheSandboxDeliversOnlyWhatTheDeveloperBoughtUntilItIsAcknowledged) {
    std::vector<std::string> got;
    // `m` is captured by value because it changes with each pass, while `got` is shared by all
    // three handlers. Each entry is the method name, a space and the message text.
    for (const char* m : {"JavaCallConsumePurchase", "JavaCallPayCanceled", "JavaCallPayFailed"})
        AndroidBridge::Listen("GoogleIAP", m, [&got, m](const std::string& t) { got.push_back(std::string(m) + " " + t); });
    auto side = Make(true);
    auto store = side->GetStaticObject("com.tolvanegamesdk.PurchaseActivity", "Instance");
    // The refusal comes first so that the later count of two receipts also proves that a cancelled
    // purchase leaves nothing in the store.
    answerNow = false;
    store->Call("Pay", {std::string("bt.gold1.99")});
    rt().Step(1);
    EXPECT_EQ(got, std::vector<std::string>{"JavaCallPayCanceled bt.gold1.99"});

    got.clear();
    answerNow = true;
    store->Call("Pay", {std::string("bt.gold1.99")});
    store->Call("Pay", {std::string("bt.gold2.499")});
    rt().Step(1);
    ASSERT_EQ(got.size(), 2u);
    std::vector<nlohmann::json> receipts;
    // Cuts at the first space. Method names hold none, so the whole receipt follows even if its
    // JSON contains spaces.
    for (const auto& g : got) receipts.push_back(nlohmann::json::parse(g.substr(g.find(' ') + 1)));
    EXPECT_EQ(receipts[0]["productId"], "bt.gold1.99");
    EXPECT_EQ(receipts[0]["purchaseType"], 0);
    EXPECT_EQ(receipts[0]["packageName"], "com.swapstead.game");
    EXPECT_NE(receipts[0]["orderId"], receipts[1]["orderId"]);
    // Tokens must differ because ConsumePurchase is given nothing else; with equal ones, the step
    // below could not acknowledge one receipt and keep the other.
    EXPECT_NE(receipts[0]["purchaseToken"], receipts[1]["purchaseToken"]);

    // A new run of the game asks again: both come back until acknowledged.
    got.clear();
    auto again = Make(true)->GetStaticObject("com.tolvanegamesdk.PurchaseActivity", "Instance");
    again->Call("QueryPurchases", {});
    rt().Step(1);
    EXPECT_EQ(got.size(), 2u);
    got.clear();
    again->Call("ConsumePurchase", {receipts[0]["purchaseToken"].get<std::string>()});
    again->Call("QueryPurchases", {});
    rt().Step(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find(receipts[1]["orderId"].get<std::string>()), std::string::npos);
    // Three questions for three Pay calls, the cancelled one included; the queries of the second
    // run asked nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{"bt.gold1.99", "bt.gold1.99", "bt.gold2.499"}));
}

// A receipts file edited by hand or left by an older build: a count that is
// no number or at the 64-bit limit still sells, with tokens of its own, and a
// receipt whose token is a number is marked done by that number.
TEST_F(DesktopSideTest, TheSandboxSellsAndMarksDoneWhateverItsFileHolds) {
    std::vector<std::string> got;
    AndroidBridge::Listen("GoogleIAP", "JavaCallConsumePurchase", [&got](const std::string& t) { got.push_back(t); });
    // The prefix makes a failure impossible to mistake for a receipt: it would be counted in
    // `got`, but parsing it as JSON would throw.
    AndroidBridge::Listen("GoogleIAP", "JavaCallPayFailed", [&got](const std::string& t) { got.push_back("failed " + t); });
    const auto file = engine::Paths::PersistentDataPath() / platform::DesktopAndroidSide::kSandboxFileName;
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the next Make.
    const auto write = [&](const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; };
    answerNow = true;
    // Each value is pasted in as raw JSON, which is why "seven" carries its own quotes.
    // 9223372036854775807 is the largest signed 64-bit number, so adding one to it would overflow.
    for (const char* next : {R"("seven")", "9223372036854775807", "-3", "1.5", "null"}) {
        SCOPED_TRACE(next);
        got.clear();
        write(std::string(R"({"next": )") + next + R"(, "pending": []})");
        auto store = Make(true)->GetStaticObject("com.tolvanegamesdk.PurchaseActivity", "Instance");
        store->Call("Pay", {std::string("bt.gold1.99")});
        // Buying twice matters: a count that cannot be read or advanced could still give one
        // usable token, but not two different ones.
        store->Call("Pay", {std::string("bt.gold1.99")});
        rt().Step(1);
        ASSERT_EQ(got.size(), 2u);
        const auto a = nlohmann::json::parse(got[0]), b = nlohmann::json::parse(got[1]);
        EXPECT_NE(a["purchaseToken"], b["purchaseToken"]);
        store->Call("ConsumePurchase", {a["purchaseToken"].get<std::string>()});
        store->Call("ConsumePurchase", {b["purchaseToken"].get<std::string>()});
        got.clear();
        store->Call("QueryPurchases", {});
        rt().Step(1);
        EXPECT_TRUE(got.empty());
    }

    // Entries of `pending` are texts that themselves hold JSON, hence the escaped quotes. The
    // token inside is the bare number 12345, while ConsumePurchase below passes it as text.
    write(R"({"next": 3, "pending": ["{\"purchaseToken\": 12345, \"productId\": \"bt.gold1.99\"}"]})");
    auto store = Make(true)->GetStaticObject("com.tolvanegamesdk.PurchaseActivity", "Instance");
    got.clear();
    store->Call("QueryPurchases", {});
    rt().Step(1);
    // The receipt must be delivered once before it is consumed; otherwise the empty result at the
    // end could just mean that the entry was never loaded.
    ASSERT_EQ(got.size(), 1u);
    store->Call("ConsumePurchase", {std::string("12345")});
    got.clear();
    store->Call("QueryPurchases", {});
    rt().Step(1);
    EXPECT_TRUE(got.empty());
}

TEST_F(DesktopSideTest, GiftCodesDoNotExistAndTheAdvertisingIdNeverComes) {
    auto side = Make(false);
    std::vector<std::string> got;
    AndroidBridge::Listen("ADAgent", "JavaCallGameCodeUsedResult", [&](const std::string& t) { got.push_back(t); });
    // Registered so that an advertising id would show up if one came; the exact comparison at the
    // end then proves that only the gift code was answered.
    AndroidBridge::Listen("ADAgent", "GetGaid", [&](const std::string& t) { got.push_back("gaid " + t); });
    side->CurrentActivity()->Call("uploadGaid", {});
    side->CurrentActivity()->Call("ActivityGameCode", {std::string("ABC123")});
    EXPECT_TRUE(got.empty());
    // Two frames rather than one, to leave room for an answer that comes a frame late.
    rt().Step(2);
    EXPECT_EQ(got, std::vector<std::string>{"Error:6001"});
}

TEST_F(DesktopSideTest, AnalyticsCallsAreLoggedAsJsonLinesInDeveloperModeOnly) {
    // The player's side has to go first: once the developer's side has written the log, its
    // absence could no longer be checked.
    auto player = Make(false);
    player->CurrentActivity()->Call("trackEvent", {std::string("ev0313")});
    player->LineWithoutSink("aliyun", "logtype:teamlog|");
    EXPECT_FALSE(std::filesystem::exists(LogFile()));

    auto dev = Make(true);
    auto activity = dev->CurrentActivity();
    activity->Call("trackEvent", {std::string("ev0313")});
    activity->Call("ODtrackEvents", {std::string("resget"), std::string("model:normal|level_id:1|")});
    activity->Call("ODtrackUserAddEvents", {std::string("get_coins_sec:1")});
    // This arrives by a method of the side, not of the activity, yet lands in the same file as a
    // "PutLog" call with the first argument kept in front of the line.
    dev->LineWithoutSink("aliyun", "logtype:teamlog|eventtype:join|");
    activity->Call("ShowRewardedVideo", {std::string("vadbuymoves")});  // not analytics: not logged
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["call"], "trackEvent");
    EXPECT_EQ(lines[0]["args"], nlohmann::json::array({"ev0313"}));
    // No frame is stepped in this test, so the game clock still stands at the fixture's start
    // time.
    EXPECT_EQ(lines[0]["time"], static_cast<std::int64_t>(kStartTime));
    EXPECT_EQ(lines[1]["args"], nlohmann::json::array({"resget", "model:normal|level_id:1|"}));
    EXPECT_EQ(lines[2]["call"], "ODtrackUserAddEvents");
    EXPECT_EQ(lines[3]["call"], "PutLog");
    EXPECT_EQ(lines[3]["args"], nlohmann::json::array({"aliyun", "logtype:teamlog|eventtype:join|"}));
}

}  // namespace
