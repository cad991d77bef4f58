/*
 * Boots the whole game on test doubles and lets a test play the store's part. A purchase goes out
 * through M().Pay(), which the scripted side notes in `paid`; the test answers with
 * Deliver(Receipt(...)), and the game's acknowledgement lands in `consumed`. Coin flights are only
 * noted in `flights`, so gold that is credited and gold that is shown can be checked apart. Queued
 * messages take effect when frames are stepped, so a check has to follow a Step().
 */
#pragma once
// Purchase tests: the game as the executable starts it, in the lobby, with a
// scripted Android side whose payment object records "Pay" and
// "ConsumePurchase" and to which the test hands receipts as the store would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "board/model/BoardEntry.h"
#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/Presentation.h"
#include "engine/Skeleton.h"
#include "framework/ApplicationManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "level/LevelComponents.h"
#include "lobby/GameEntry.h"
#include "lobby/LobbyStart.h"
#include "platform/testing/RecordingSupportDesk.h"
#include "platform/testing/ScriptedAndroidSide.h"
#include "shop/AndroidManager.h"
#include "shop/Purchase.h"
#include "shop/PurchaseLedger.h"
#include "shop/SDKManager.h"
#include "shop/ShopServices.h"

namespace shoptest {

inline constexpr const char* kNormal = "UIManager/DefaultUI/Canvas/Normal/";
inline constexpr const char* kTopBar = "UIManager/DefaultUI/Canvas/TopBar/";

class PurchaseTest : public testsupport::EngineTest {
protected:
    // Component types are registered once, before the runtime's first scene is loaded; later
    // restarts go through Boot() alone.
    void SetUp() override {
        engine::RegisterPresentationComponents();
        engine::RegisterAnimationComponents();
        RegisterFrameworkComponents();
        board::RegisterBoardComponents();
        level::RegisterLevelComponents();
        lobby::RegisterLobbyComponents();
        RegisterShopComponents();
        EngineTest::SetUp();
        Boot();
    }

    // The executable's start-up, with the doubles; then its first frames.
    void Boot() {
        // The doubles go in before the services and SDK start, so that start-up calls such as
        // QueryPurchases reach them.
        InstallSide();
        desk = platform::InstallRecordingSupportDesk();
        shop::RegisterServices();
        lobby::RegisterGameScenes(rt());
        GameEntry::Init();
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        SDKManager::Init();
        rt().Step(2);
        // Drops what start-up itself recorded. `queries` is left alone, because the start-up query
        // is something a test counts.
        paid.clear();
        consumed.clear();
        flights.clear();
        AndroidManager::SetCoinFlight([this](std::int32_t gold) { flights.push_back(gold); });
    }
    // The Android side of this test: a scripted one by default.
    virtual void InstallSide() {
        // An override may leave `side` empty, but Deliver() then cannot be used.
        side = platform::InstallScriptedAndroidSide();
        side->onCall = [this](const std::string& object, const std::string& method, const platform::JavaArgs& args) {
            if (object != "PurchaseActivity") return;
            // Calls without arguments, or with a first one that is not a string, give "" here;
            // std::get alone would throw on the wrong type.
            const std::string first =
                !args.empty() && std::holds_alternative<std::string>(args[0]) ? std::get<std::string>(args[0]) : "";
            if (method == "Pay") paid.push_back(first);
            if (method == "ConsumePurchase") consumed.push_back(first);
            if (method == "QueryPurchases") ++queries;
        };
    }
    // Moves the game to another data folder, as a start with --data-dir.
    void StartOn(const std::filesystem::path& dir) {
        // The runtime stops before its folder is deleted. `dir` must be a different folder from
        // the current one, or its contents are lost too.
        StopRuntime();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        dataDir_ = dir;
        StartRuntime();
        Boot();
    }
    // Boot() installs a new `side`, so answers set on the earlier one have to be set again.
    void RestartGame() {
        Restart();
        Boot();
    }

    static std::string Product(data::ConfigGameShopKey row) { return shop::ProductOfRow(row); }
    // Type 1 counts as revenue and 0 does not. An empty order id makes the token name the
    // purchase, and a foreign package is acknowledged without credit.
    static std::string Receipt(const std::string& orderId, const std::string& productId, const std::string& token,
                               int purchaseType = 1, const std::string& package = "com.swapstead.game") {
        nlohmann::ordered_json j;
        j["orderId"] = orderId;
        j["packageName"] = package;
        j["purchaseTime"] = 1767258000000LL;
        j["purchaseToken"] = token;
        j["productId"] = productId;
        j["purchaseType"] = purchaseType;
        return j.dump();
    }
    // A receipt as the payment object delivers it, handled at the next frame.
    void Deliver(const std::string& receipt, int frames = 1) {
        side->Queue("GoogleIAP", "JavaCallConsumePurchase", receipt);
        rt().Step(frames);
    }
    AndroidManager& M() { return *AndroidManager::Instance(); }
    UserData& U() { return UserData::Instance(); }
    // An empty layer gives "", which matches no window name.
    static std::string TopOf(UIType layer) {
        UIWindowBase* w = UIManager::s_UIStackManager()->GetLastUI(layer);
        return w ? w->UIName() : "";
    }
    // False also when another TopBar window lies above an open veil; UIManager::GetUI tells those
    // cases apart.
    static bool VeilShows() { return TopOf(UIType::TopBar) == "ShopLoadingWindow"; }
    // Throws AutomationError, before any frame runs, when something covers the button.
    void Click(const std::string& path, int frames = 2) {
        engine::Automation::Click(path);
        rt().Step(frames);
    }

    std::shared_ptr<platform::ScriptedAndroidSide> side;
    std::shared_ptr<platform::RecordingSupportDesk> desk;
    // Product ids and purchase tokens in call order, repeats included.
    std::vector<std::string> paid, consumed;
    std::vector<std::int32_t> flights;
    int queries = 0;
};

}  // namespace shoptest
