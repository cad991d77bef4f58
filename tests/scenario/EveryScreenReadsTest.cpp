// Every window template, every page of the lobby, the level and the house
// page, opened in the whole game in each of the ten languages: each shown text
// is the language table's text in that language, holds in its box at its
// smallest allowed size, and covers no other control or text of its screen.
// The placeholder art draws no words into its pictures.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "ScreenCheck.h"
#include "SocialFixture.h"
#include "board/model/BoardEntry.h"
#include "board/model/CandyGameManage.h"
#include "engine/Art.h"
#include "events/EventsStart.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "platform/Http.h"
#include "platform/testing/RecordingSupportDesk.h"
#include "platform/testing/ScriptedAndroidSide.h"
#include "shop/SDKManager.h"
#include "shop/ShopServices.h"
#include "story/StoryStart.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = SWAPSTEAD_TEST_ASSETS;

// Windows no player meets: the developer's panel and sandbox store, the lobby's stand-in
// for a window its layer does not know, the engine's demo windows.
const std::set<std::string> kNotPlayers = {"CDKWindow", "SandboxPayWindow", "LobbyStandInWindow",
                                           "WindowsDemoWindow", "WindowsDemoPopup"};

// The windows the level opens: opened over a running level.
const std::set<std::string> kLevelWindows = {
    "ReadyGoWindow",  "PropUnlockWindow",   "PropUnlock2Window", "TipWinWindow",           "WinWindow",
    "BuyMoveWindow",  "BuyPropWindow",      "RePlayWindow",      "PropShowTipsWindow",     "GamePauseWindow",
    "ExitGameWindow", "ExitGameLianshengWindow", "LianshengWindow"};

// Every window template: a folder of UI/ whose template of the same name is
// a window (its root component has a window layer).
std::vector<std::string> WindowTemplates() {
    std::vector<std::string> out;
    for (const auto& dir : fs::directory_iterator(kAssets / "Resources/UI")) {
        const std::string name = dir.path().filename().string();
        const fs::path file = dir.path() / (name + ".json");
        if (!dir.is_directory() || !fs::exists(file) || kNotPlayers.count(name)) continue;
        std::ifstream in(file);
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_object() || !j.contains("components")) continue;
        for (const auto& c : j["components"])
            if (c.contains("m_UIType")) {
                out.push_back(name);
                break;
            }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The lobby's pages by their bottom button, the level and every window.
std::vector<std::string> Screens() {
    std::vector<std::string> out = {"LobbyShop", "LobbyHouse", "LobbyMain", "LobbyTeam", "LobbyRank", "Level"};
    for (auto& w : WindowTemplates()) out.push_back(w);
    return out;
}

// Screens known not to read right yet, in which languages ("*": all), and
// why; a case listed here that reads right fails, so the list only shrinks.
struct Known {
    const char* screen;
    const char* languages;
    const char* why;
};
const std::vector<Known> kKnown = {};

const Known* KnownFault(const std::string& screen, const std::string& lang) {
    for (const Known& k : kKnown) {
        if (screen != k.screen) continue;
        const std::string langs = std::string(" ") + k.languages + " ";
        if (langs == " * " || langs.find(" " + lang + " ") != std::string::npos) return &k;
    }
    return nullptr;
}

// Texts that are not table texts: each language's name in its own language,
// the names players give their pets, the region's country code.
const std::vector<std::string> kDataTexts = {"LanguageWindow/Root/", "/petNameText", "PetDogRenameWindow/Panel/inputName/",
                                             "SubTabs/RegionBtn/"};

using Case = std::tuple<std::string, std::string>;

class EveryScreenReads : public socialtest::SocialTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        events::RegisterEventsComponents();
        RegisterShopComponents();
        SocialTest::SetUp();
        SDKManager::Init();
        rt().Step(2);
    }
    void Prepare() override {
        story::RegisterStory();
        events::RegisterEvents();
        platform::InstallScriptedAndroidSide();
        platform::InstallRecordingSupportDesk();
        shop::RegisterServices();
        SocialTest::Prepare();
        platform::Http::GoOffline("the check makes no connections");
        // A player well into the game (the team page and the pet open), who
        // chose the language at the last start.
        SetLevelsPassed(40);
        RecordManager::SaveRecord(UserData::c_table, "BeginningPlotShown", true);
        RecordManager::SaveRecord(LanguageManager::RecordTable, LanguageManager::RecordKey, Lang());
        LanguageManager::ResetLanguage();
    }
    const std::string& Screen() const { return std::get<0>(GetParam()); }
    const std::string& Lang() const { return std::get<1>(GetParam()); }

    // The screen's root once it is shown; null when it would not open.
    engine::GameObject* Open() {
        rt().RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }, 600);
        Frames(10);
        UIManager::CloseAllUI(false);
        Frames(2);
        static const std::map<std::string, int> pages = {
            {"LobbyShop", 0}, {"LobbyHouse", 1}, {"LobbyMain", 2}, {"LobbyTeam", 3}, {"LobbyRank", 4}};
        if (auto it = pages.find(Screen()); it != pages.end()) {
            engine::Automation::Click("LevelSceneCanvas/BottomBar/Cells/Cell" + std::to_string(it->second) + "/Btn");
            Frames(60);
            UIManager::CloseAllUI(false);
            Frames(10);
            return nullptr;  // the whole scene is the screen
        }
        if (Screen() == "Level" || kLevelWindows.count(Screen())) {
            board::EnterLevelDirect(5);
            rt().RunUntil(
                [] {
                    auto* b = CandyGameManage::InstanceManage();
                    return b && b->isInitGame && !UIManager::GetUI("ReadyGoWindow");
                },
                900);
            Frames(10);
            if (Screen() == "Level") return nullptr;
        }
        UIWindowBase* w = UIManager::OpenUIWindow(Screen());
        Frames(40);  // past the enter animation and the texts filled in after it
        return w ? w->gameObject() : nullptr;
    }
};

TEST_P(EveryScreenReads, InItsLanguage) {
    const scenario::LanguageTexts texts(kAssets, Lang());
    std::vector<std::string> faults;
    engine::GameObject* window = Open();
    if (window) {
        scenario::ScreenFaults(window, Lang(), texts, faults, kDataTexts);
    } else if (!kLevelWindows.count(Screen()) && Screen().find("Window") == std::string::npos) {
        // A page: every root of the scene but the windows' layer.
        for (const auto& root : rt().roots()) {
            if (root->name() == "UIManager" || !root->activeInHierarchy()) continue;
            scenario::ScreenFaults(root.get(), Lang(), texts, faults, kDataTexts);
        }
    } else {
        faults.push_back("the window did not open");
    }
    const std::string report = StringUtils::Join(faults, "\n");
    if (const Known* k = KnownFault(Screen(), Lang())) {
        if (report.empty()) FAIL() << Screen() << " in " << Lang() << " reads right now: take it off the list of known faults";
        GTEST_SKIP() << "known: " << k->why << "\n" << report;
    }
    EXPECT_TRUE(faults.empty()) << "\n" << report;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::get<0>(info.param) + "_" + std::get<1>(info.param);
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryScreenReads,
                         ::testing::Combine(::testing::ValuesIn(Screens()),
                                            ::testing::ValuesIn(std::vector<std::string>(
                                                std::begin(testsupport::kLanguages), std::end(testsupport::kLanguages)))),
                         CaseName);

// ---- placeholder art ---------------------------------------------------------

std::vector<std::string> ArtFiles() {
    std::vector<std::string> out;
    for (const auto& f : fs::directory_iterator(kAssets / "art"))
        if (f.path().extension() == ".json") out.push_back(f.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

class PlaceholderArt : public ::testing::TestWithParam<std::string> {};

// A picture carries shapes, colours, signs and numbers: a word painted into
// it would stay English in every language. "{name}" paints the path's last
// part, a word.
TEST_P(PlaceholderArt, DrawsNoWords) {
    std::ifstream in(kAssets / "art" / (GetParam() + ".json"));
    const auto j = nlohmann::json::parse(in);
    const auto& rules = j.is_array() ? j : j.at("rules");
    std::vector<std::string> words;
    for (const auto& r : rules) {
        const std::string label = r.value("label", "");
        if (label.find("{name}") != std::string::npos || scenario::HasWord(StringUtils::Replace(label, "{num}", "")))
            words.push_back(r.value("pattern", "?") + ": '" + label + "'");
    }
    EXPECT_EQ(StringUtils::Join(words, "\n"), "");
}

INSTANTIATE_TEST_SUITE_P(Files, PlaceholderArt, ::testing::ValuesIn(ArtFiles()));

}  // namespace

namespace {

// Every sliced picture of a template that the placeholder art draws keeps a
// middle to stretch: borders past half its side leave a gap across the
// picture, where the window behind shows through (the replay window's title
// read white on white so).
class SlicedArt : public testsupport::EngineTest {};

void SlicedSprites(const nlohmann::json& node, std::set<std::string>& out) {
    if (node.contains("components"))
        for (const auto& c : node["components"])
            if (c.value("type", "") == "Image" && c.value("imageType", "") == "Sliced" && c.contains("sprite"))
                out.insert(c["sprite"].get<std::string>());
    if (node.contains("children"))
        for (const auto& child : node["children"]) SlicedSprites(child, out);
    if (node.contains("objects"))
        for (const auto& o : node["objects"]) SlicedSprites(o, out);
}

TEST_F(SlicedArt, EverySlicedPictureKeepsAMiddleToStretch) {
    std::set<std::string> sprites;
    for (const auto& f : fs::recursive_directory_iterator(kAssets / "Resources"))
        if (f.path().extension() == ".json") {
            std::ifstream in(f.path());
            const auto j = nlohmann::json::parse(in, nullptr, false);
            if (j.is_object()) SlicedSprites(j, sprites);
        }
    for (const auto& f : fs::directory_iterator(kAssets / "Scenes")) {
        std::ifstream in(f.path());
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_object()) SlicedSprites(j, sprites);
    }
    ASSERT_GT(sprites.size(), 50u);
    std::vector<std::string> faults;
    for (const auto& s : sprites) {
        if (fs::exists(kAssets / "Resources" / (s + ".png"))) continue;
        const engine::ArtRule rule = engine::Art::Match(s);
        const auto [w, h] = engine::Art::SizeOf(rule);
        const float border = engine::Art::BorderOf(rule);
        if (2 * border >= static_cast<float>(std::min(w, h)))
            faults.push_back(s + " (" + rule.pattern + "): border " + std::to_string(border) + " of a " + std::to_string(w) +
                             "x" + std::to_string(h) + " picture");
    }
    EXPECT_EQ(StringUtils::Join(faults, "\n"), "");
}

}  // namespace
