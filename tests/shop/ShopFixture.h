#pragma once
// Shop tests: a fresh runtime on the shipped assets with a scripted Android
// side, a recording support desk, the shop's services registered and the
// kept service objects made (their first frame run), as the executable does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "data/UserData.h"
#include "board/model/BoardEntry.h"
#include "engine/Presentation.h"
#include "engine/Skeleton.h"
#include "level/LevelComponents.h"
#include "lobby/LobbyStart.h"
#include "framework/ApplicationManager.h"
#include "platform/testing/RecordingSupportDesk.h"
#include "platform/testing/ScriptedAndroidSide.h"
#include "shop/SDKManager.h"
#include "shop/ShopServices.h"

namespace shoptest {

// A temporary assets folder that reads as the shipped one (its entries are
// links to the shipped files) except for the files given, path relative to
// the assets folder and their text.
inline std::filesystem::path MakeOverlayAssets(const std::map<std::string, std::string>& files) {
    const std::filesystem::path shipped = SWAPSTEAD_TEST_ASSETS;
    const std::filesystem::path root = testsupport::MakeTempDir("overlayassets");
    // Folders on the way to a given file are made; everything else is linked.
    std::function<void(const std::filesystem::path&)> mirror = [&](const std::filesystem::path& rel) {
        std::filesystem::create_directories(root / rel);
        for (const auto& e : std::filesystem::directory_iterator(shipped / rel)) {
            const auto sub = rel / e.path().filename();
            bool onTheWay = false, replaced = false;
            for (const auto& [file, text] : files) {
                const std::string f = std::filesystem::path(file).lexically_normal().string();
                replaced |= f == sub.string();
                onTheWay |= f.starts_with(sub.string() + "/");
            }
            if (onTheWay) mirror(sub);
            else if (!replaced) std::filesystem::create_symlink(e.path(), root / sub);
        }
    };
    mirror("");
    for (const auto& [file, text] : files) {
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / file, std::ios::binary) << text;
    }
    return root;
}

class ShopTest : public testsupport::EngineTest {
protected:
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

    // What the executable does at start-up, with the test's doubles.
    void Boot(bool withSide = true) {
        side = withSide ? platform::InstallScriptedAndroidSide() : nullptr;
        desk = platform::InstallRecordingSupportDesk();
        shop::RegisterServices();
        SDKManager::Init();
        rt().Step(1);
        if (side) side->calls.clear();
    }
    void RestartGame(std::optional<double> now = std::nullopt, bool withSide = true) {
        Restart(now);
        Boot(withSide);
    }

    // The partner events sent, each "name text".
    std::vector<std::string> PartnerEvents() const {
        std::vector<std::string> out;
        for (const auto& c : side->CallsOf("ODtrackEvents")) out.push_back(Args(c, "ODtrackEvents"));
        return out;
    }
    // Every partner call: "set x:1", "add x:1", "event name text", in order.
    std::vector<std::string> PartnerCalls() const {
        std::vector<std::string> out;
        for (const auto& c : side->calls) {
            if (c.starts_with("activity.ODtrackEvents(")) out.push_back("event " + Args(c, "ODtrackEvents"));
            else if (c.starts_with("activity.ODtrackUserAddEvents(")) out.push_back("add " + Args(c, "ODtrackUserAddEvents"));
            else if (c.starts_with("activity.ODtrackUserSetEvents(")) out.push_back("set " + Args(c, "ODtrackUserSetEvents"));
        }
        return out;
    }
    // The tokens handed to "trackEvent", in order.
    std::vector<std::string> Tracked() const {
        std::vector<std::string> out;
        for (const auto& c : side->CallsOf("trackEvent")) out.push_back(Args(c, "trackEvent"));
        return out;
    }
    // The Aliyun lines built, without their channel.
    std::vector<std::string> AliyunLines() const {
        std::vector<std::string> out;
        for (const auto& l : side->linesWithoutSink)
            if (l.starts_with("aliyun ")) out.push_back(l.substr(7));
        return out;
    }

    static std::string Args(const std::string& call, const std::string& method) {
        const auto open = call.find("." + method + "(") + method.size() + 2;
        std::string args = call.substr(open, call.size() - open - 1);
        // "name, text" of ODtrackEvents reads as "name text".
        if (method == "ODtrackEvents") {
            const auto comma = args.find(", ");
            if (comma != std::string::npos) args.replace(comma, 2, " ");
        }
        return args;
    }

    UserData& U() { return UserData::Instance(); }

    std::shared_ptr<platform::ScriptedAndroidSide> side;
    std::shared_ptr<platform::RecordingSupportDesk> desk;
};

}  // namespace shoptest
