// The kept service objects and the Java bridge as the game uses them: the
// objects SDKManager makes, calls into the Android side, and the native
// messages back.
#include "ShopFixture.h"

#include "data/DataTables.h"
#include "data/DatedKeys.h"
#include "engine/Clock.h"
#include "framework/FrameworkServices.h"
#include "framework/RecordManager.h"
#include "shop/ADAgent.h"
#include "shop/AdjustSdk.h"
#include "shop/AdsSdkMgr.h"
#include "shop/AliyunLog.h"
#include "shop/AndroidManager.h"
#include "shop/GoogleIAP.h"

namespace shoptest {
namespace {

using platform::AndroidBridge;

// Drives the kept service objects of a booted game against a scripted Android side. A test calls
// an object directly or queues a native message, steps the runtime so that the message is
// delivered, then compares recorded calls, tracked tokens, log lines and saved records. The
// fixture clears the recorded calls after the first frame but not the log lines, so tests that
// count lines clear them first. The second half repeats the start-up on a generated shop table,
// which has to be in place before the runtime boots.
class ServiceObjectsTest : public ShopTest {
protected:
    // The key's numeric value is the index into the event table. Tracked() returns what was sent
    // as tokens, so expected keys go through here to be comparable.
    std::string Token(data::AdjustEventKey k) { return AdjustSdk::Instance().dicEvent[static_cast<std::size_t>(k)]; }
    // Keeps the runtime's own root order, which the first test relies on to check the order of
    // creation.
    std::vector<std::string> RootNames() {
        std::vector<std::string> out;
        for (const auto& r : rt().roots()) out.push_back(r->name());
        return out;
    }
};

TEST_F(ServiceObjectsTest, TheKeptObjectsComeInOrderAndTheEmptyOneGoesAtTheFirstSceneChange) {
    std::vector<std::string> kept;
    // Filtering leaves other roots out of the comparison while preserving the relative order of
    // the service objects.
    for (const auto& n : RootNames())
        if (n == "GoogleIAP" || n == "AndroidManager" || n == "IOSManager" || n == "ADAgent" || n == "AdsSdkMgr" ||
            n == "FacebookMgr" || n == "AIHelpMgr")
            kept.push_back(n);
    EXPECT_EQ(kept, (std::vector<std::string>{"GoogleIAP", "AndroidManager", "IOSManager", "ADAgent", "AdsSdkMgr",
                                              "FacebookMgr", "AIHelpMgr"}));
    ASSERT_TRUE(ADAgent::Instance());
    // The component sits on the ADAgent object as well, so losing the separate root named
    // FacebookMgr does not lose the component.
    EXPECT_TRUE(ADAgent::Instance()->gameObject()->GetComponent<FacebookMgr>());

    rt().RegisterScene("Other");
    rt().LoadSceneNow("Other");
    // The roots are read after a frame has run, so the scene change has taken effect.
    rt().Step(1);
    const auto after = RootNames();
    EXPECT_EQ(std::count(after.begin(), after.end(), "FacebookMgr"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "ADAgent"), 1);
    ASSERT_TRUE(ADAgent::Instance());
    EXPECT_TRUE(ADAgent::Instance()->gameObject()->GetComponent<FacebookMgr>());
    // A second Init makes nothing more.
    SDKManager::Init();
    // Counting exact names catches a duplicate: a second ADAgent root would make this 2.
    const auto again = RootNames();
    EXPECT_EQ(std::count(again.begin(), again.end(), "ADAgent"), 1);
}

TEST_F(ServiceObjectsTest, WithoutAnAndroidSideEveryCallIsSkipped) {
    // With false the fixture leaves side null, so nothing below may use side or the helpers that
    // read it, such as PartnerEvents().
    RestartGame(std::nullopt, false);
    auto* agent = ADAgent::Instance();
    ASSERT_TRUE(agent);
    EXPECT_FALSE(agent->androidActivity);
    EXPECT_FALSE(agent->ShowRewardVideo("vadbuymoves"));
    EXPECT_FALSE(agent->HasInterstitial("InterstitialWin"));
    EXPECT_FALSE(agent->IsDebug());
    agent->UploadGaid();
    GoogleIAP::Instance()->Pay("bt_qlmv730496218.gold.499");
    EXPECT_FALSE(GoogleIAP::Instance()->JavaPurchase);
    // The product is remembered even though there is no payment object to take the request.
    EXPECT_EQ(GoogleIAP::Instance()->strPayingSKU, "bt_qlmv730496218.gold.499");
}

TEST_F(ServiceObjectsTest, ARewardedVideoAsksFirstWhetherOneIsReady) {
    auto* agent = ADAgent::Instance();
    // No answer is scripted for hasVideo yet, which reads as false. The show call must then be
    // missing from the record, not merely fail.
    EXPECT_FALSE(agent->ShowRewardVideo("vadbuymoves"));
    EXPECT_EQ(side->calls, std::vector<std::string>{"activity.hasVideo(vadbuymoves)"});
    // Answers are keyed by the bare method name, so this one holds for whatever page is asked
    // about.
    side->answers["hasVideo"] = true;
    side->answers["IsDebug"] = true;
    // Drops the earlier readiness question; otherwise the exact list below would hold hasVideo
    // twice.
    side->calls.clear();
    EXPECT_TRUE(agent->ShowRewardVideo("vadbuymoves"));
    EXPECT_TRUE(agent->IsDebug());
    agent->ShowInterstitial("InterstitialWin");
    // The whole list is compared, so order counts: the video asks hasVideo before it shows, while
    // ShowInterstitial goes straight to the show call.
    EXPECT_EQ(side->calls, (std::vector<std::string>{"activity.hasVideo(vadbuymoves)",
                                                     "activity.ShowRewardedVideo(vadbuymoves)", "activity.IsDebug()",
                                                     "activity.ShowInterstitialAd(InterstitialWin)"}));
}

TEST_F(ServiceObjectsTest, TwoPaymentFailuresAreBookedOnTheLastProductAsked) {
    auto* iap = GoogleIAP::Instance();
    iap->InitGoogleIAP({"sku.first", "sku.last"}, false);
    iap->Pay("sku.first");
    // The second request replaces the remembered product, so both failures below are booked on
    // sku.last although sku.first was also asked for.
    iap->Pay("sku.last");
    // The text sent with the failure does not appear in the expected event; the product comes from
    // the remembered request.
    side->Queue("GoogleIAP", "JavaCallPayFailed", "some other|text");
    side->Queue("GoogleIAP", "JavaCallPayCanceled", "");
    // Start-up may already have built lines, and the count of two below must cover only the two
    // failures.
    side->linesWithoutSink.clear();
    rt().Step(1);
    const auto events = PartnerEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events)
        EXPECT_EQ(e, "shoppurchase model:normal|level_id:1|purchase_id:sku.last|purchase_handle:failed|"
                     "purchase_price:0|purchase_currency:USD|purchase_order_id:None|dollar:0|");
    // A cancelled payment is logged as a payment failure too, giving one line per message. The
    // unknown id sku.last falls back to the type coin1.
    const auto lines = AliyunLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("logtype:purchaselog|purchasetype:coin1|paystate:paymentfailure|purchaseamount:0|"));
    // The payment object took both requests.
    EXPECT_EQ(side->CallsOf("Pay").size(), 2u);
}

TEST_F(ServiceObjectsTest, ThePaymentSetupFetchesThePaymentObjectOnce) {
    auto* iap = GoogleIAP::Instance();
    // Drops any payment object held since start-up, so that the setup has to fetch it again and
    // the static calls become visible.
    iap->JavaPurchase.reset();
    side->calls.clear();
    iap->InitGoogleIAP({"a", "b"}, true);
    // The order matters: the static Instance() must supply the object before InitIAP can be called
    // on it with the activity, the product list and the flag.
    EXPECT_EQ(side->calls, (std::vector<std::string>{"static com.tolvanegamesdk.PurchaseActivity.TestFun()",
                                                     "static com.tolvanegamesdk.PurchaseActivity.Instance()",
                                                     "PurchaseActivity.InitIAP(<activity>, [a,b], true)"}));
    side->calls.clear();
    // Both messages go through the payment object already held, so no further static Instance()
    // call may show up in the list below.
    side->Queue("GoogleIAP", "JavaCallQueryPurchases", "");
    side->Queue("AndroidManager", "ShowToast", "hello");
    rt().Step(1);
    // Regaining focus asks for the purchases again, directly and without another frame, which
    // accounts for the second QueryPurchases.
    rt().RaiseFocus(true);
    EXPECT_EQ(side->calls, (std::vector<std::string>{"PurchaseActivity.QueryPurchases()",
                                                     "PurchaseActivity.ShowToast(hello)",
                                                     "PurchaseActivity.QueryPurchases()"}));
}

TEST_F(ServiceObjectsTest, TheAdvertisingIdIsAskedForUntilOneIsStoredAcrossRestarts) {
    // Plays the Android side's reply. It is only queued during the call and arrives with the next
    // Step, so the id is not yet stored when UploadGaid returns.
    side->onCall = [this](const std::string&, const std::string& method, const platform::JavaArgs&) {
        if (method == "uploadGaid") side->Queue("ADAgent", "GetGaid", "gaid-1234");
    };
    ADAgent::Instance()->UploadGaid();
    EXPECT_EQ(side->CallsOf("uploadGaid").size(), 1u);
    rt().Step(1);
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "User_Gaid", ""), "gaid-1234");
    // With gaid-1234 in the record this call sends nothing, so the count stays at 1.
    ADAgent::Instance()->UploadGaid();
    EXPECT_EQ(side->CallsOf("uploadGaid").size(), 1u);
    // The restart keeps saved records but ends by clearing the recorded calls, so the empty list
    // below speaks for the last UploadGaid alone.
    RestartGame();
    ADAgent::Instance()->UploadGaid();
    EXPECT_TRUE(side->CallsOf("uploadGaid").empty());
}

TEST_F(ServiceObjectsTest, AdvertMessagesKeepTheRewardFlagAndCountShownVideos) {
    auto* agent = ADAgent::Instance();
    const std::string video = R"({"type":"video","name":"admob","page":"vadbuymoves","adId":"u1"})";
    const std::string inter = R"({"type":"interstitial","name":"facebook","page":"InterstitialWin","adId":"u2"})";
    // Messages are handled in queue order: the reward sets the flag, then the video shown after it
    // clears it within the same frame.
    side->Queue("ADAgent", "onRewarded", "");
    side->Queue("ADAgent", "onAdShow", video);  // a second video clears an earlier reward
    rt().Step(1);
    EXPECT_FALSE(agent->bIsRewarded);
    EXPECT_EQ(RecordManager::GetIntRecord("AdjustEvent", "RewardVideoShow", 0), 1);
    side->Queue("ADAgent", "onRewarded", "");
    rt().Step(1);
    EXPECT_TRUE(agent->bIsRewarded);
    side->Queue("ADAgent", "onAdShow", R"({"type":"banner"})");  // ignored, flag still cleared
    // Two clicks and two policy answers are queued, yet the token list below holds just one click
    // and one agreement, so one of each pair is not tracked.
    side->Queue("ADAgent", "onAdClicked", inter);
    side->Queue("ADAgent", "onAdClicked", video);
    side->Queue("ADAgent", "JavaCallPolicyResult", "true");
    side->Queue("ADAgent", "JavaCallPolicyResult", "false");
    rt().Step(1);
    EXPECT_FALSE(agent->bIsRewarded);
    // Still 1 from the first video: the banner cleared the flag without being counted.
    EXPECT_EQ(RecordManager::GetIntRecord("AdjustEvent", "RewardVideoShow", 0), 1);
    EXPECT_EQ(Tracked(), (std::vector<std::string>{Token(data::AdjustEventKey::EM2_reward_video_ad_imp),
                                                   Token(data::AdjustEventKey::EM2_all_all_ad_click),
                                                   Token(data::AdjustEventKey::Click_agree_New)}));
}

TEST_F(ServiceObjectsTest, AClosedAdvertThatParsesToNothingResumesTheGame) {
    // Stopping sets the time scale to 0. Step must still deliver messages at that scale, or the
    // game could not be resumed by one.
    AdsSdkMgr::StopGame();
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    // The text cannot be parsed, so resuming must not depend on the advert's details.
    side->Queue("ADAgent", "onAdClosed", "not json");
    rt().Step(1);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(ServiceObjectsTest, GiftCodeAnswersReachTheirReceiverOnly) {
    std::vector<std::string> got;
    // The shop's services hand every answer to the gift codes; without a
    // receiver an answer has nowhere to go.
    ADAgent::SetGameCodeReceiver({});
    ADAgent::Instance()->ActivityGameCode("ABC123");
    EXPECT_EQ(side->calls, std::vector<std::string>{"activity.ActivityGameCode(ABC123)"});
    side->Queue("ADAgent", "JavaCallGameCodeUsedResult", "Error:6001");
    rt().Step(1);
    EXPECT_TRUE(log_->Contains("gift-code answer dropped"));
    ADAgent::SetGameCodeReceiver([&](const std::string& a) { got.push_back(a); });
    side->Queue("ADAgent", "JavaCallGameCodeUsedResult", "gold3");
    // Only gold3 arrives: the answer dropped earlier is not kept for a receiver set later.
    rt().Step(1);
    EXPECT_EQ(got, std::vector<std::string>{"gold3"});
}

TEST_F(ServiceObjectsTest, TheFrameworksFlagsAreReadAndClearedOnce) {
    auto& shopServices = FrameworkServices::Shop();
    // The flags are set by hand in place of a real return from a payment or an advert. Taking one
    // reads and clears it, so the second take gives false.
    AndroidManager::Instance()->inPayOn = true;
    AdsSdkMgr::Instance()->interAdOn = true;
    EXPECT_TRUE(shopServices.TakePurchaseReturned());
    EXPECT_FALSE(shopServices.TakePurchaseReturned());
    EXPECT_TRUE(shopServices.TakeAdvertReturned());
    EXPECT_FALSE(shopServices.TakeAdvertReturned());
    // The framework passes its own enum, distinct from the one in data; the same-named key must
    // end up as the same token.
    shopServices.AddEvent(::AdjustEventKey::UserOpen_New);
    EXPECT_EQ(Tracked(), std::vector<std::string>{Token(data::AdjustEventKey::UserOpen_New)});
    shopServices.LaunchAndUserExit(::EMEvent::launch, "backup", "Game");
    EXPECT_EQ(PartnerEvents(), std::vector<std::string>{"launch event_page:backup|event_gotopage:Game|"});
}

TEST_F(ServiceObjectsTest, TheLevelsNamesReachTheChannelsAndMisspeltOnesAreNotSent) {
    auto& shopLevel = LevelServices::Shop();
    // Prop number 3 is sent as square, and the 1 becomes the prop count.
    shopLevel.OndelPropLog("resget", "prop_get_vad", 3, 1, true, "Prop");
    // This source name is unknown to the channel, so the partner list below holds the first event
    // alone.
    shopLevel.OndelPropLog("resuse", "coin_use_nowhere", 8, 100, false, "Gold");
    // The spelling leveconsume is the one that is recognised: it becomes useprops, and prop number
    // 4 becomes prop4.
    shopLevel.AliyunPropLog("none", "leveconsume", 4, 1, 0);
    shopLevel.AliyunPropLog("none", "nowhere", 4, 1, 0);
    EXPECT_EQ(PartnerEvents(), std::vector<std::string>{
                                   "resget model:normal|level_id:1|res_prop_num:1|res_handle:get|prop_id:square|"
                                   "res_type:prop|res_source:prop_get_vad|"});
    ASSERT_FALSE(AliyunLines().empty());
    // Earlier lines may exist, so only the last is checked. Had the unknown name produced a line,
    // it would stand here instead.
    EXPECT_TRUE(AliyunLines().back().starts_with("logtype:propslog|propstype:useprops|propscategory:prop4|"));
}

TEST_F(ServiceObjectsTest, TheDaysEventCountsStayUnreadAndGoHalfAYearOn) {
    U().InitUserData();
    // Counts under the current day, which the test clock puts at January 1, hence the key
    // piggbank_1_1.
    AliyunLog::Instance().EventLog(EMEventType::piggbank, EMEventState::popup);
    // Keys carry month and day but no year. Just after New Year, 12_31 has to be read as
    // yesterday, so the first sweep keeps it.
    RecordManager::SaveRecord(AliyunLog::EventTable, "piggbank_12_31", 4);
    data::DatedKeys::Instance().Sweep();
    EXPECT_EQ(RecordManager::GetIntRecord(AliyunLog::EventTable, "piggbank_1_1", 0), 1);
    EXPECT_EQ(RecordManager::GetIntRecord(AliyunLog::EventTable, "piggbank_12_31", 0), 4);
    // Moves the clock on by 182 days in seconds, making the two entries 182 and 183 days old,
    // which is enough for the sweep to drop both.
    engine::Clock::Advance(182 * 86400.0);
    data::DatedKeys::Instance().Sweep();
    // Asks whether the key exists, since reading a missing count with default 0 would look the
    // same as a stored 0.
    EXPECT_FALSE(RecordManager::GetData(AliyunLog::EventTable).Contains("piggbank_1_1"));
    EXPECT_FALSE(RecordManager::GetData(AliyunLog::EventTable).Contains("piggbank_12_31"));
}

}  // namespace
}  // namespace shoptest

namespace shoptest {
namespace {

// The shipped assets with a shop table that sells two products.
class ShopTableTest : public ShopTest {
protected:
    static constexpr const char* kGold = "bt_qlmv730496218.gold.499";
    static constexpr const char* kPro = "bt_qlmv730496218.pro.999";
    static constexpr const char* kNovice = "bt_qlmv730496218.novice.199";
    // The table is built in the constructor because gtest runs it before SetUp, and SetUp boots
    // the game from assetsDir_.
    ShopTableTest() {
        // Two header rows come first, the column names and a description row. Each data row must
        // fill the same 18 columns in this order.
        std::string csv = "ID,Type,Gold,LifeTime,Prop1,Prop2,Prop3,Prop4,Prop5,Prop6,Prop9,NoAD,Price,Label,Title,"
                          "icon,GoogleID,IosID\nrow,kind,gold,life,p1,p2,p3,p4,p5,p6,p9,noad,price,label,title,icon,"
                          "google,ios\n";
        for (std::size_t k = 0; k < data::DataConfigGameShop::kKeyCount; ++k) {
            const std::string name(data::DataConfigGameShop::KeyName(static_cast<data::ConfigGameShopKey>(k)));
            // Three rows get a product id; all others keep an empty one and so have nothing to
            // sell.
            const std::string google = name == "gold3" ? kGold : name == "shop2" ? kPro : name == "GiftNovice" ? kNovice : "";
            csv += name + ",2,100,0,0,0,0,0,0,0,0,0,$0.99,,," + name + "," + google + ",\n";
        }
        assetsDir_ = MakeOverlayAssets({{"Resources/Data/GameData/ConfigGameShop.csv", csv}});
    }
    // Runs after the runtime is torn down. Removing the folder deletes the links in it, not the
    // shipped files they point to, and the error code keeps a failed removal from throwing.
    ~ShopTableTest() override {
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }
};

TEST_F(ShopTableTest, ThePaymentSetupOffersEveryProductOfTheTable) {
    // The start-up again, this time watching its first frame.
    Restart();
    // The start-up steps are written out because Boot() clears the recorded calls after the first
    // frame, which is where InitIAP is made.
    side = platform::InstallScriptedAndroidSide();
    shop::RegisterServices();
    SDKManager::Init();
    rt().Step(1);
    // Rows with an empty id are left out, and the product of shop2 comes ahead of the one of
    // gold3.
    EXPECT_EQ(side->CallsOf("InitIAP"),
              std::vector<std::string>{"PurchaseActivity.InitIAP(<activity>, [" + std::string(kPro) + "," + kGold +
                                       "," + kNovice + "], true)"});
}

TEST_F(ShopTableTest, APurchaseTypeComesFromTheRowThatSellsTheProduct) {
    // The type follows the row name: gold3 gives coin3 and shop2 gives package2. An unknown id
    // gives coin1, and so does an empty one, although many rows hold an empty id.
    const std::pair<std::string, EMPurchaseType> cases[] = {
        {kGold, EMPurchaseType::coin3},
        {kPro, EMPurchaseType::package2},
        {kNovice, EMPurchaseType::coin1},  // a row without a type of its own
        {"com.google.pirrowen.coin6", EMPurchaseType::coin1},
        {"", EMPurchaseType::coin1},
    };
    for (const auto& [sku, type] : cases) EXPECT_EQ(AliyunLog::PurchaseTypeOf(sku), type) << sku;
    side->linesWithoutSink.clear();
    // Reporting an error for the gold3 product writes a single line, with that row's type and the
    // state closepayment.
    AndroidManager::Instance()->onPurchaseError(kGold);
    ASSERT_EQ(AliyunLines().size(), 1u);
    EXPECT_TRUE(AliyunLines()[0].starts_with("logtype:purchaselog|purchasetype:coin3|paystate:closepayment|"));
}

}  // namespace
}  // namespace shoptest
