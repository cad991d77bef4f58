// Asset bundles: what a good one gives by name, what makes one refused, and
// the release of assets nothing holds; and the system language from the locale.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "engine/Bundle.h"
#include "engine/GameObject.h"
#include "engine/Png.h"
#include "engine/SystemInfo.h"

namespace {

using engine::Bundle;
using engine::BundleAssetKind;
using engine::BundleEntry;

// Goes through a temporary file because Png::Write is given a path, then hands back the file's raw
// bytes. The check inside is EXPECT, not ASSERT, since gtest's ASSERT macros can't be used in a
// function that returns a value.
std::string PngBytes(int w, int h) {
    const auto file = testsupport::MakeTempDir("bundle-png") / "p.png";
    engine::Bitmap bmp(w, h, {200, 10, 10, 255});
    EXPECT_TRUE(engine::Png::Write(file, bmp));
    // Binary mode keeps the platform from translating line endings, which would corrupt the PNG
    // bytes.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Low byte first, four bytes whatever the host's byte order: 9999 is 0x270F and comes out as 0F 27
// 00 00.
std::string U32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}

// A bundle text with one asset written by hand, so that any part can lie.
std::string OneAsset(char kind, const std::string& name, const std::string& data, std::uint32_t statedSize) {
    // Eight bytes of header text and a four-byte asset count make a 12-byte header. The substr(12)
    // calls further down rely on that length.
    std::string s = std::string("SWSTPAK1") + U32(1);
    s.push_back(kind);
    // The name's length takes two bytes, low byte first, so "Room" is stated as 04 00.
    s.push_back(static_cast<char>(name.size() & 0xff));
    s.push_back(static_cast<char>(name.size() >> 8));
    // The stated size is written as given and never compared with data.size(); that is how a case
    // can claim 9999 bytes and supply two.
    return s + name + U32(statedSize) + data;
}

class BundleTest : public testsupport::EngineTest {};

}  // namespace

TEST_F(BundleTest, AGoodBundleGivesItsTemplatesAndPicturesByName) {
    const std::string room = R"({"name":"Room_1","children":[{"name":"Sofa"},{"name":"Lamp_new"}]})";
    const std::string text = Bundle::Pack({{BundleAssetKind::Template, "Rooms/Room_1", room},
                                           {BundleAssetKind::Picture, "Rooms/Room_1/sofa", PngBytes(4, 3)}});
    auto bundle = Bundle::FromBytes(text, "plotasset");
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"Rooms/Room_1", "Rooms/Room_1/sofa"}));

    auto prefab = bundle->LoadPrefab("Rooms/Room_1");
    // Stops the test here on null, as the lines below use the result.
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* built = engine::Instantiate(prefab);
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built->transform()->Find("Lamp_new"), nullptr);

    auto sprite = bundle->LoadSprite("Rooms/Room_1/sofa");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture()->width(), 4);
    EXPECT_EQ(sprite->texture()->height(), 3);
    EXPECT_FALSE(sprite->generated());
    // A name of the other kind, or no such name, gives nothing.
    EXPECT_EQ(bundle->LoadSprite("Rooms/Room_1"), nullptr);
    EXPECT_EQ(bundle->LoadPrefab("Rooms/Room_2"), nullptr);
    // An empty bundle is a bundle.
    EXPECT_TRUE(Bundle::FromBytes(Bundle::Pack({}), "plotasset")->GetAllAssetNames().empty());
}

TEST_F(BundleTest, AssetsNothingHoldsAreReleased) {
    auto bundle = Bundle::FromBytes(
        Bundle::Pack({{BundleAssetKind::Template, "A", "{}"}, {BundleAssetKind::Picture, "B", PngBytes(2, 2)}}), "b");
    // This pointer stays alive across the first UnloadUnusedAssets, so the picture counts as used
    // there.
    auto held = bundle->LoadSprite("B");
    // The result is dropped at once, which leaves the template loaded but held by nobody outside
    // the bundle.
    bundle->LoadPrefab("A");
    EXPECT_EQ(bundle->LoadedCount(), 2u);
    EXPECT_EQ(bundle->UnloadUnusedAssets(), 1u);  // the template; the picture is still shown
    // The same pointer comes back, so a loaded picture is shared and not decoded into a second
    // object.
    EXPECT_EQ(bundle->LoadSprite("B"), held);
    held.reset();
    EXPECT_EQ(bundle->UnloadUnusedAssets(), 1u);
    EXPECT_EQ(bundle->LoadedCount(), 0u);

    // A released asset can be loaded again, as the bundle itself is still open.
    auto kept = bundle->LoadSprite("B");
    bundle->Unload();
    EXPECT_TRUE(bundle->unloaded());
    // After Unload a name that was packed gives null, just like an unknown one, and nothing is
    // thrown.
    EXPECT_EQ(bundle->LoadPrefab("A"), nullptr);
    EXPECT_EQ(kept->texture()->width(), 2);  // a copy held elsewhere stays valid
}

TEST_F(BundleTest, ABundleThatFailsItsChecksIsRefusedWhole) {
    const std::string png = PngBytes(2, 2);
    // The valid base for the damaged cases: 12 bytes of header, then kind 1, name length 2, name
    // 4, size 4 and data 2, 25 bytes in all.
    const std::string good = OneAsset('T', "Room", "{}", 2);
    // Some rows also pin the order of the checks. The size over the limit comes with two bytes of
    // data, yet must be reported as too large and not as cut short. The text with too many assets
    // stops right after the count, so the count has to be judged before an asset is read. The name
    // with a zero byte needs its explicit length 4; without it the string would end at "Ro", which
    // has nothing wrong in it.
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"empty file", "", "ends inside the header"},
        {"wrong header", "NOTAPAK1" + U32(0), "bad header"},
        {"cut inside an asset", good.substr(0, good.size() - 1), "ends inside"},
        {"size larger than the file", OneAsset('T', "Room", "{}", 9999), "ends inside"},
        {"bytes after the last asset", good + "x", "bytes after the last asset"},
        {"size over the limit", OneAsset('T', "Room", "{}", std::uint32_t(Bundle::kMaxAssetSize + 1)), "larger than"},
        {"unknown kind (code)", OneAsset('X', "Room", "{}", 2), "unknown kind"},
        {"name going up", OneAsset('T', "../Room", "{}", 2), "bad name"},
        {"absolute name", OneAsset('T', "/Room", "{}", 2), "bad name"},
        {"empty name", OneAsset('T', "", "{}", 2), "bad name"},
        {"name with a blank", OneAsset('T', "Ro om", "{}", 2), "bad name"},
        {"name with a zero byte", OneAsset('T', std::string("Ro\0m", 4), "{}", 2), "bad name"},
        {"template not JSON", OneAsset('T', "Room", "{x", 2), "not valid JSON"},
        {"template not an object", OneAsset('T', "Room", "[]", 2), "not a JSON object"},
        {"picture not a PNG", OneAsset('P', "Pic", "{}", 2), "not a PNG"},
        {"picture cut short", OneAsset('P', "Pic", png.substr(0, 12), 12), "PNG"},
        {"too many assets", std::string("SWSTPAK1") + U32(Bundle::kMaxAssets + 1), "too many assets"},
    };
    for (const auto& c : cases) {
        try {
            // A throw leaves the block here, so the next line runs only when a bad bundle was
            // accepted.
            Bundle::FromBytes(c.text, "plotasset");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const engine::BundleError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
            // The message must also carry the label passed to FromBytes, so that a reader can tell
            // which bundle was refused.
            EXPECT_NE(std::string(e.what()).find("plotasset"), std::string::npos) << c.what;
        }
    }
    // Twice the same name.
    std::string twice = std::string("SWSTPAK1") + U32(2) + good.substr(12) + good.substr(12);
    // Dropping the 12-byte header from the good text leaves one 13-byte record. Two of them after
    // a count of 2 are well formed, so the repeated name alone is what gets refused.
    EXPECT_THROW(Bundle::FromBytes(twice, "b"), engine::BundleError);
    // The writer refuses what the reader would.
    EXPECT_THROW(Bundle::Pack({{BundleAssetKind::Template, "a/../b", "{}"}}), engine::BundleError);
    // A file that can't be opened raises the same type as bad content, so callers need one handler
    // for both.
    EXPECT_THROW(Bundle::FromFile(dataDir_ / "no-such-bundle"), engine::BundleError);
}

TEST_F(BundleTest, TheSystemLanguageComesFromTheLocaleUnlessATestSetsIt) {
    // The part before the underscore picks the language, and encodings or modifiers such as
    // ".UTF-8" and "@euro" don't change it. Chinese also needs the region: CN gives the simplified
    // form, TW and HK the traditional one. The plain C locale counts as English, while an unlisted
    // code gives "Unknown".
    const std::pair<const char*, const char*> cases[] = {
        {"ru_RU.UTF-8", "Russian"},       {"be_BY", "Belarusian"},          {"ko_KR.UTF-8", "Korean"},
        {"zh_CN.UTF-8", "ChineseSimplified"}, {"zh_TW.UTF-8", "ChineseTraditional"}, {"zh_HK", "ChineseTraditional"},
        {"pt_BR", "Portuguese"},          {"C", "English"},                 {"C.UTF-8", "English"},
        {"", "English"},                  {"xx_YY", "Unknown"},             {"de_DE@euro", "German"},
    };
    for (const auto& [locale, name] : cases) EXPECT_EQ(engine::SystemInfo::LanguageOfLocale(locale), name) << locale;
    engine::SystemInfo::SetLanguage("Japanese");
    EXPECT_EQ(engine::SystemInfo::Language(), "Japanese");
    engine::SystemInfo::SetLanguage("");
    // Which language comes back here depends on the machine, so the check asks only for some name.
    EXPECT_NE(engine::SystemInfo::Language(), "");
}
