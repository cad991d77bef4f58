/*
 * Tests drawing by its pixels: scenes, placeholder pictures and raw painter calls are rendered to
 * bitmaps, and chosen pixels or whole pictures are compared. The scene tests share a fixture that
 * writes small pictures and style rules to a temporary folder, starts the engine on it and places
 * a camera that maps one world unit to 100 pixels. They build objects, capture a frame and probe
 * it at points worked out from that scale. Other tests need no scene and compare two routes to one
 * result, such as rules read from text or from a parsed value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "UIFixture.h"
#include "engine/Art.h"
#include "engine/Camera.h"
#include "engine/Painter.h"
#include "engine/ParticleSystem.h"
#include "engine/Png.h"
#include "engine/Render.h"
#include "engine/Screen.h"
#include "engine/Skeleton.h"
#include "engine/SpriteRenderer.h"

using engine::Bitmap;
using engine::Color32;
using engine::GameObject;

namespace {

TEST(Png, WriteThenReadGivesTheSamePixels) {
    const auto dir = testsupport::MakeTempDir("png");
    Bitmap b(7, 5);
    // No channel wraps around in its byte: x * 30 reaches 180, y * 50 reaches 200 and x * y
    // reaches 24, while alpha falls from 255 to 135. With unequal width and height and four
    // different channels, swapped axes or channels would show.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            b.Set(x, y, {std::uint8_t(x * 30), std::uint8_t(y * 50), std::uint8_t(x * y), std::uint8_t(255 - x * 20)});
    std::string err;
    // The test does not make the folder sub, so Write has to create missing parents itself.
    ASSERT_TRUE(engine::Png::Write(dir / "sub" / "pic.png", b, &err)) << err;
    auto back = engine::Png::Read(dir / "sub" / "pic.png", &err);
    ASSERT_TRUE(back) << err;
    ASSERT_EQ(back->width(), 7);
    ASSERT_EQ(back->height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(back->At(x, y), b.At(x, y)) << x << "," << y;

    EXPECT_FALSE(engine::Png::Read(dir / "missing.png", &err));
    EXPECT_NE(err.find("missing.png"), std::string::npos);
    // The temporary stream closes at the end of this statement, so the text is on disk before Read
    // opens it.
    std::ofstream(dir / "fake.png") << "not a picture";
    EXPECT_FALSE(engine::Png::Read(dir / "fake.png"));
    EXPECT_FALSE(engine::Png::Write(dir / "empty.png", Bitmap()));
    std::filesystem::remove_all(dir);
}

TEST(ArtRules, GlobPatternsMatchWholePathsIgnoringCase) {
    // A star spans any run of characters, slashes included, and a question mark stands for exactly
    // one. The pattern must use up the whole path: the one ending in close fails on btn_close_x
    // because _x is left over, and the one ending in c takes xaybzc but not xaybzcd.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*", "anything/at/all", true},
        {"GameScene/*/candy_red*", "GameScene/GameObj/Element/Candy/candy_red", true},
        {"*btn*", "UI/Shop/Btn_Buy", true},
        {"*close", "UI/btn_close_x", false},
        {"UI/?/a", "UI/b/a", true},
        {"UI/?/a", "UI/bb/a", false},
        {"*a*b*c", "xaybzc", true},
        {"*a*b*c", "xaybzcd", false},
    };
    for (auto& [pattern, path, want] : cases) EXPECT_EQ(engine::Art::GlobMatch(pattern, path), want) << pattern << " ~ " << path;
}

// Each test gets its own assets: two pictures, a figure that wears one of them, and three style
// rules for paths without a picture. The camera's scale makes a 100 x 100 picture one world unit
// wide, which is what the probed pixel positions below rest on.
class Drawing : public testsupport::UITest {
protected:
    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("drawing-assets");
        std::filesystem::create_directories(assetsDir_ / "Resources" / "Test");
        std::filesystem::create_directories(assetsDir_ / "art");
        // A 100 x 100 picture: left half red, right half blue.
        Bitmap pic(100, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) pic.Set(x, y, x < 50 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255});
        engine::Png::Write(assetsDir_ / "Resources" / "Test" / "halves.png", pic);
        Bitmap green(100, 100, {0, 200, 0, 255});
        engine::Png::Write(assetsDir_ / "Resources" / "Test" / "green.png", green);
        // The body slot of the default skin wears Test/green, so the figure's look can be checked
        // by that picture's colour; idle has a duration but moves nothing.
        std::ofstream(assetsDir_ / "Resources" / "Test" / "figure.json") << R"({"name": "figure",
            "slots": [{"name": "body", "attachment": "body"}],
            "skins": {"default": {"body": {"body": "Test/green"}}},
            "animations": {"idle": {"duration": 1.0}}})";
        // Pieces/gold_1 matches all three patterns, Pieces/red the first two and a path outside
        // Pieces only the first, so the shape a path gets tells which rule won.
        std::ofstream(assetsDir_ / "art" / "test.json") << R"({"rules": [
            {"pattern": "*", "shape": "rect", "fill": "#808080", "outlineWidth": 0},
            {"pattern": "Pieces/*", "shape": "circle", "fill": "#ff0000", "size": [60, 40]},
            {"pattern": "Pieces/gold*", "shape": "star", "fill": "#ffd700", "outline": "#000000"}]})";
        // The folder is filled and assetsDir_ is set by now, so what the base set-up starts finds
        // this test's files.
        UITest::SetUp();
        auto* cam = GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        cam->transform()->SetPosition({0, 0, -10});
        cam->SetOrthographicSize(4.8f);  // 100 screen pixels per world unit at 540 x 960
        cam->SetBackgroundColor({0, 0, 0, 1});
    }
    void TearDown() override {
        UITest::TearDown();
        std::filesystem::remove_all(assetsDir_);
    }
    // Takes a point inside the picture. Screen y = 580 in a frame 960 high is row 960 - 1 - 580 =
    // 379; the 1 puts y = 0 on the last row instead of past it.
    static Color32 Pixel(const Bitmap& b, engine::Vec2 screen) {
        // Screen points are from the bottom-left; bitmap rows from the top.
        return b.At(static_cast<int>(screen.x), b.height() - 1 - static_cast<int>(screen.y));
    }
    engine::SpriteRenderer* MakeSprite(const std::string& name, const std::string& path, engine::Vec3 pos) {
        auto* sr = GameObject::Create(name)->AddComponent<engine::SpriteRenderer>();
        sr->SetSprite(path);
        sr->transform()->SetPosition(pos);
        return sr;
    }
};

TEST_F(Drawing, PngWinsOverStyleRulesAndTheMostSpecificRuleWins) {
    // The catch-all rule matches this path as well, so generated() being false shows that the
    // picture file won.
    auto png = engine::Sprite::Load("Test/halves");
    ASSERT_TRUE(png);
    EXPECT_FALSE(png->generated());
    EXPECT_EQ(engine::Sprite::Load("Test/halves.png"), png);  // one cached sprite per path

    auto red = engine::Sprite::Load("Pieces/red");
    auto gold = engine::Sprite::Load("Pieces/gold_1");
    auto other = engine::Sprite::Load("Elsewhere/thing");
    ASSERT_TRUE(red && gold && other);
    EXPECT_TRUE(red->generated());
    EXPECT_EQ(red->rect().width, 60);
    EXPECT_EQ(red->rect().height, 40);
    EXPECT_EQ(engine::Art::Match("Pieces/gold_1").shape, "star");
    EXPECT_EQ(engine::Art::Match("Pieces/red").shape, "circle");
    EXPECT_EQ(engine::Art::Match("Elsewhere/thing").shape, "rect");
    // The middle of the 60 x 40 picture. Bounds instead of the exact fill allow for shading inside
    // the circle.
    const Color32 centre = red->texture()->bitmap().At(30, 20);
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.b, 40);
    EXPECT_EQ(red->texture()->bitmap().At(0, 0).a, 0);  // outside the circle

    // Rules added in code join those of the files.
    engine::Art::AddRules(nlohmann::json::parse(R"([{"pattern": "Elsewhere/thing", "shape": "diamond"}])"));
    EXPECT_EQ(engine::Art::Match("Elsewhere/thing").shape, "diamond");
    EXPECT_THROW(engine::Art::AddRules(nlohmann::json::parse(R"([{"pattern": "x", "shape": "blob"}])")), std::runtime_error);
}

TEST_F(Drawing, ArtRulesKeepSizesSaneAndBadOnesNameTheirSource) {
    struct Sized {
        const char* rule;
        const char* path;
        int width, height;
        float labelSize;
    };
    // Sides end up between 4 and 2048 and a label size at most 512. Each side is limited alone:
    // [1e10,8] gives 2048 by 8 and [-5,10] gives 4 by 10. 1e10 is more than a 32-bit int holds, so
    // the limit has to be applied before the conversion.
    const Sized sized[] = {
        {R"({"pattern":"Huge/a","shape":"rect","size":[1e10,8]})", "Huge/a", 2048, 8, 0},
        {R"({"pattern":"Tiny/a","shape":"circle","size":[2,2]})", "Tiny/a", 4, 4, 0},
        {R"({"pattern":"Below/a","shape":"rounded","size":[-5,10]})", "Below/a", 4, 10, 0},
        {R"({"pattern":"Label/a","shape":"rect","size":[100,50],"label":"Hi","labelSize":1e10})", "Label/a", 100, 50, 512},
    };
    for (const auto& r : sized) {
        SCOPED_TRACE(r.rule);
        engine::Art::AddRules(nlohmann::json::array({nlohmann::json::parse(r.rule)}), "sized");
        const engine::ArtRule rule = engine::Art::Match(r.path);
        EXPECT_EQ(rule.width, r.width);
        EXPECT_EQ(rule.height, r.height);
        EXPECT_EQ(rule.labelSize, r.labelSize);
        auto sprite = engine::Sprite::Load(r.path);
        ASSERT_TRUE(sprite);
        const Bitmap& bmp = sprite->texture()->bitmap();
        EXPECT_EQ(bmp.width(), r.width);
        EXPECT_EQ(bmp.height(), r.height);
        EXPECT_GT(bmp.At(r.width / 2, r.height / 2).a, 0);  // the middle is painted
    }

    const char* refused[] = {
        R"({"pattern":"x","shape":"blob"})",
        R"({"pattern":"x","size":"big"})",
        R"({"pattern":"x","size":[1]})",
        R"({"pattern":"x","labelSize":"big"})",
    };
    for (const char* rule : refused) {
        SCOPED_TRACE(rule);
        try {
            engine::Art::AddRules(nlohmann::json::array({nlohmann::json::parse(rule)}), "refused-rules");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("refused-rules"), std::string::npos) << e.what();
        }
    }

    // A file whose number is too big for a double fails naming the file.
    for (const char* text : {R"({"rules":[{"pattern":"x","size":[5E555,1]}]})", R"({"rules":[{"pattern":"x","radius":1e999}]})"}) {
        SCOPED_TRACE(text);
        std::ofstream(assetsDir_ / "art" / "zz-overflow.json") << text;
        // A restart makes the engine read the folder afresh. The error is expected from the first
        // Match and not from the restart, which stands outside the try.
        Restart();
        try {
            engine::Art::Match("x");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The JSON library reports a number that overflows with an exception of its own type,
            // which is not a runtime_error, so it has to be turned into one that names the file.
            EXPECT_NE(std::string(e.what()).find("zz-overflow.json"), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove(assetsDir_ / "art" / "zz-overflow.json");
}

// Rules files are read from their text without a value tree when they are
// plain; whatever the text, the rules (or the error) are those of the tree.
void ExpectSameRules(const std::vector<engine::ArtRule>& got, const std::vector<engine::ArtRule>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto& a = got[i];
        const auto& b = want[i];
        SCOPED_TRACE(b.pattern);
        // Fields are compared one by one so that a failure names the field, and numbers exactly,
        // without tolerance. A field added to ArtRule is covered only once it is added here.
        EXPECT_EQ(a.pattern, b.pattern);
        EXPECT_EQ(a.shape, b.shape);
        EXPECT_EQ(a.fill, b.fill);
        EXPECT_EQ(a.outline, b.outline);
        EXPECT_EQ(a.outlineWidth, b.outlineWidth);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.radius, b.radius);
        EXPECT_EQ(a.gloss, b.gloss);
        EXPECT_EQ(a.gradient, b.gradient);
        EXPECT_EQ(a.marks, b.marks);
        EXPECT_EQ(a.markColor, b.markColor);
        EXPECT_EQ(a.label, b.label);
        EXPECT_EQ(a.labelColor, b.labelColor);
        EXPECT_EQ(a.labelSize, b.labelSize);
        EXPECT_EQ(a.border, b.border);
        EXPECT_EQ(a.pivot, b.pivot);
        EXPECT_EQ(a.source, b.source);
    }
}

TEST(ArtRules, ReadFromTheirTextAsFromTheParsedValue) {
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "art")) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().string());
        std::ifstream in(e.path(), std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ExpectSameRules(engine::Art::ReadRules(text, "f"), engine::Art::RulesOf(nlohmann::json::parse(text), "f"));
        ++files;
    }
    // Without this an empty folder would pass with nothing compared.
    EXPECT_GT(files, 10);

    // Texts off the plain form: the same rules or the same error either way.
    const char* texts[] = {
        R"([])",
        R"( { "rules" : [ ] } )",
        R"([{"pattern":"a*","shape":"star","fill":"#102030","outline":"#10203040","size":[76,76.5,3],"gloss":true,)"
        R"("gradient":false,"outlineWidth":2.5,"radius":0.4,"marks":"ring","markColor":[1,0.5,0],"label":"\u2605",)"
        R"("labelColor":[0,0,0,0.5],"labelSize":30,"border":12,"pivot":[0.5,0]},{"pattern":"b"}])",
        "[{\"pattern\":\"\xE2\x98\x85 \\\"q\\\"\",\"label\":\"\xE4\xB8\xAD\"}]",  // UTF-8, escapes
        R"([{"pattern":"x","size":[1e10,-5],"labelSize":1e10}])",               // clamped
        R"([{"pattern":"x","size":[-9223372036854775809,18446744073709551616]}])",
        R"([{"pattern":"x","outlineWidth":true}])",                              // a bool as a number
        R"([{"pattern":"x","label":null,"fill":null}])",                          // null is no value
        R"([{"pattern":"x","pattern":"y"}])",                                    // the later key wins
        R"([{"pattern":"x","comment":"kept out"}])",                              // unknown fields
        R"({"rules":[{"pattern":"x"}],"note":1})",
        R"([{"pattern":"x","pivot":[1,"2"]}])",
        R"([{"pattern":"x","size":[3,"2"]}])",
        R"([{"pattern":"x","shape":"blob"}])",
        R"([{"pattern":"x","fill":"red"}])",
        R"([{"pattern":"x","fill":[1,2]}])",
        R"([{"pattern":"x","gloss":1}])",
        R"([{"pattern":"x","radius":"wide"}])",
        R"([{"shape":"rect"}])",
        R"([{}])",
        R"([3])",
        R"({"rules":{}})",
        R"({"other":[]})",
        R"([{"pattern":"x"},])",
        R"([{"pattern":"x","radius":1e999}])",
        "[{\"pattern\":\"\xC3\x28\"}]",  // broken UTF-8
        R"([{"pattern":"x"}] [])",
    };
    // Each text goes through the parsed route first, which sets the rules or the error to expect,
    // and then through ReadRules. A failed route leaves its list empty and its error other than
    // "none", so success and failure are compared alike.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<engine::ArtRule> want;
        std::string wantError = "none";
        try {
            want = engine::Art::RulesOf(nlohmann::json::parse(text), "t");
        } catch (const nlohmann::json::exception& e) {
            // An exception of the JSON library, from parsing or from reading a value of the wrong
            // kind, is expected to reach callers of ReadRules as a runtime_error with this prefix.
            // The library's type does not derive from runtime_error, hence the separate catch
            // below for errors that RulesOf words itself.
            wantError = std::string("art rules ->t<- are not valid JSON: ") + e.what();
        } catch (const std::runtime_error& e) {
            wantError = e.what();
        }
        std::vector<engine::ArtRule> got;
        std::string gotError = "none";
        try {
            got = engine::Art::ReadRules(text, "t");
        } catch (const std::runtime_error& e) {
            gotError = e.what();
        }
        EXPECT_EQ(gotError, wantError);
        ExpectSameRules(got, want);
    }
}

TEST_F(Drawing, SpritesLandWhereTheCameraSaysAndSortByOrder) {
    // Its 100 pixels are centred on screen point (270 + 100, 480 + 100) = (370, 580): red from x =
    // 320 to 370, blue on to 420. The probes at 350, 390 and 430 are in the red, in the blue and
    // past the edge.
    auto* halves = MakeSprite("Halves", "Test/halves", {1, 1, 0});
    Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    ASSERT_EQ(frame.width(), 540);
    ASSERT_EQ(frame.height(), 960);
    // World (1, 1) is 100 pixels right of and above the centre.
    EXPECT_EQ(Pixel(frame, {370 - 20, 580}), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(frame, {370 + 20, 580}), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(frame, {370 + 60, 580}), (Color32{0, 0, 0, 255}));  // background
    halves->SetFlipX(true);
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {370 - 20, 580}), (Color32{0, 0, 255, 255}));

    // A green square over it: the higher order is on top, whatever the hierarchy.
    auto* green = MakeSprite("Green", "Test/green", {1, 1, 0});
    // Green was made later and lies in the same place, so only the order can put it underneath.
    green->SetSortingOrder(-1);
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    // x = 370 is the seam of red and blue. Neither has any green, so this channel tells the
    // sprites apart whichever side is hit.
    EXPECT_EQ(Pixel(frame, {370, 580}).g, 0);
    green->SetSortingOrder(1);
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {370, 580}), (Color32{0, 200, 0, 255}));
    // Tinted half transparent, the sprite below shows through.
    green->SetColor({1, 1, 1, 0.5f});
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    // The flip still holds, so 350 is on the blue side. Half of blue's 255 is about 127 and half
    // of the green sprite's 200 is about 100; the bounds leave room for rounding.
    EXPECT_GT(Pixel(frame, {350, 580}).b, 100);
    EXPECT_GT(Pixel(frame, {350, 580}).g, 80);

    auto* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    const engine::Vec3 s = cam->WorldToScreenPoint({1, 1, 0});
    EXPECT_FLOAT_EQ(s.x, 370);
    EXPECT_FLOAT_EQ(s.y, 580);
    const engine::Vec3 w = cam->ScreenToWorldPoint({370, 580, 10});
    EXPECT_FLOAT_EQ(w.x, 1);
    EXPECT_FLOAT_EQ(w.y, 1);
}

// A drawn picture turned to face the other way (a portrait on the right of a
// talk) turns, but its label still reads: a symmetric picture with a label
// looks the same mirrored or not.
TEST_F(Drawing, AMirroredPlaceholderKeepsItsLabelReadable) {
    // Without gradient or outline the only thing in this picture that mirroring could change is
    // the label.
    engine::Art::AddRules(nlohmann::json::parse(R"([
        {"pattern": "Faces/plain", "shape": "rect", "fill": "#2060c0", "outlineWidth": 0, "size": [200, 100],
         "label": "Biscuit", "labelColor": "#ffffff", "gradient": false}])"));
    auto* canvas = MakeCanvas();
    auto* left = MakeRect(canvas->transform(), "Left", {-150, 0}, {200, 100});
    auto* right = MakeRect(canvas->transform(), "Right", {150, 0}, {200, 100});
    for (auto* r : {left, right}) r->gameObject()->AddComponent<engine::Image>()->SetSprite("Faces/plain");
    right->SetLocalScale({-1, 1, 1});
    const Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    // Tells label from fill: white passes both bounds, while #2060c0 has red 32 and green 96. The
    // added 0.5 aims at the middle of a pixel, so rounding down can't pick the neighbour.
    auto ink = [&](float cx, int x, int y) {
        const Color32 c = Pixel(frame, At({cx + x + 0.5f, y + 0.5f}));
        return c.r > 200 && c.g > 200;
    };
    // Every stroke of the plain label is in the mirrored one too, give or take
    // the pixel its centring rounds to.
    int label = 0, missing = 0;
    // x stops short of the picture's edges at -100 and 100, so x - 1 and x + 1 stay inside it.
    for (int y = -50; y < 50; ++y)
        for (int x = -99; x < 99; ++x) {
            if (!ink(-150, x, y)) continue;
            ++label;
            if (!ink(150, x - 1, y) && !ink(150, x, y) && !ink(150, x + 1, y)) ++missing;
        }
    EXPECT_GT(label, 200) << "the label is drawn";
    EXPECT_LT(missing, label / 20) << "the mirrored copy's label reads as the plain one";
}

TEST_F(Drawing, CanvasesDrawOverSpritesAndMasksClip) {
    MakeSprite("Halves", "Test/halves", {0, 0, 0});
    auto* canvas = MakeCanvas();
    // The mask covers x = 250 to 290 of the screen. The sprite's red half covers 220 to 270 and
    // Inner 170 to 370, so at 240 only the mask keeps Inner from covering the red.
    auto* mask = MakeRect(canvas->transform(), "Mask", {0, 0}, {40, 40});
    mask->gameObject()->AddComponent<engine::Image>()->SetColor({1, 1, 1, 1});
    mask->gameObject()->AddComponent<engine::Mask>()->showMaskGraphic = false;
    auto* inner = MakeRect(mask, "Inner", {0, 0}, {200, 200});
    inner->gameObject()->AddComponent<engine::Image>()->SetColor({1, 1, 0, 1});
    const Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270, 480}), (Color32{255, 255, 0, 255}));    // inside the mask
    EXPECT_EQ(Pixel(frame, {270 - 30, 480}), (Color32{255, 0, 0, 255}));  // outside it: the sprite
    // Touches outside the mask miss what it hides.
    EXPECT_FALSE(engine::EventSystem::current()->Raycast({270 - 30, 480}).isValid());
    EXPECT_TRUE(engine::EventSystem::current()->Raycast({270, 480}).isValid());
}

// Whatever a mask lets show takes touches, and nothing else does, turned or not.
TEST_F(Drawing, MasksTakeTouchesWhereTheyLetDrawingShow) {
    struct Row {
        const char* what;
        float angle;
        bool rectMask;
    };
    const Row rows[] = {{"upright mask", 0, false}, {"turned mask", 45, false}, {"turned rect mask", 30, true}};
    // The mask reaches 20 from its centre. (19, -19) is inside it upright but outside it at 45
    // degrees, where the corners point along the axes and reach 28.3, so (0, -26) is inside
    // instead. At 30 degrees the turned square holds only the first two probes, so the count below
    // asks for at least one more to show through the RectMask2D.
    const engine::Vec2 probes[] = {{0, 0}, {10, 0}, {0, -26}, {25, 25}, {-24, 24}, {19, -19}, {35, 0}, {0, 40}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto* canvas = MakeCanvas(r.what);
        auto* mask = MakeRect(canvas->transform(), "Mask", {0, 0}, {40, 40});
        mask->SetLocalEulerAngles({0, 0, r.angle});
        if (r.rectMask) {
            mask->gameObject()->AddComponent<engine::RectMask2D>();
        } else {
            mask->gameObject()->AddComponent<engine::Image>();
            mask->gameObject()->AddComponent<engine::Mask>()->showMaskGraphic = false;
        }
        auto* inner = MakeRect(mask, "Inner", {0, 0}, {200, 200});
        inner->gameObject()->AddComponent<engine::Image>()->SetColor({1, 1, 0, 1});
        const Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
        int shown = 0;
        for (const auto& p : probes) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            const engine::Vec2 at{270 + p.x, 480 + p.y};
            // What was drawn decides what is expected of the raycast, so both directions are
            // checked: a visible point must hit Inner, a hidden one must not.
            const bool drawn = Pixel(frame, at) == (Color32{255, 255, 0, 255});
            const auto hit = engine::EventSystem::current()->Raycast(at);
            EXPECT_EQ(hit.isValid() && hit.gameObject.Get() == inner->gameObject(), drawn);
            shown += drawn;
        }
        EXPECT_GE(shown, 3);  // the probes do land in the mask
        engine::DestroyImmediate(canvas->gameObject());
    }
}

TEST_F(Drawing, CameraCanvasesSortWithSpritesAndTakeTouchesThroughTheCamera) {
    auto* green = MakeSprite("Green", "Test/green", {0, 0, 0});
    green->SetSortingOrder(1);
    auto* go = GameObject::Create("WorldUI");
    go->AddComponent<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    // Rendered through the camera, the canvas takes its place among the sprites by sorting order:
    // 5 is above Green's 1, and 0 later is below it.
    canvas->SetRenderMode(engine::Canvas::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(engine::Camera::main());
    canvas->SetSortingOrder(5);
    int clicks = 0;
    // 1080 x 1920 reference units on a 540 x 960 screen: 40 units are 20 pixels.
    MakeButton(go->transform(), "Button", {0, 0}, {40, 40}, &clicks)->GetComponent<engine::Image>()->SetColor({1, 0, 1, 1});
    Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270, 480}), (Color32{255, 0, 255, 255}));
    EXPECT_EQ(Pixel(frame, {270 + 15, 480}).g, 200);  // past the button: the sprite
    canvas->SetSortingOrder(0);
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270, 480}).g, 200);  // now under the sprite
    // The sprite now covers the button in the picture but does not block the tap. The second tap,
    // at 285, is past the button's edge at 280, so one click is counted.
    engine::Automation::Tap({270, 480});
    engine::Automation::Tap({270 + 15, 480});
    EXPECT_EQ(clicks, 1);
}

// Placeholder pictures are drawn at their first paint; what that paints is,
// pixel for pixel, what drawing the rule at once gives, whatever sizes of
// text were set up in between.
TEST_F(Drawing, APlaceholderDrawnAtItsFirstPaintEqualsOneDrawnAtOnce) {
    const char* rules[] = {
        R"({"pattern": "Lazy/rounded", "shape": "rounded", "fill": "#43a047", "label": "{name}", "size": [240, 100]})",
        R"({"pattern": "Lazy/star_7", "shape": "star", "fill": "#ffd700", "label": "{num}", "gloss": true, "size": [90, 90]})",
        R"({"pattern": "Lazy/heart", "shape": "heart", "fill": "#e53935", "marks": "ring"})",
        R"({"pattern": "Lazy/hexagon", "shape": "hexagon", "marks": "grid", "gradient": false, "size": [70, 80]})",
        R"({"pattern": "Lazy/circle", "shape": "circle", "marks": "rainbow", "outlineWidth": 0})",
        R"({"pattern": "Lazy/diamond", "shape": "diamond", "marks": "hstripes", "label": "Big label", "labelSize": 30})",
        R"({"pattern": "Lazy/rect", "shape": "rect", "marks": "cross", "label": "\u4e2d\u6587", "size": [120, 60]})",
    };
    std::vector<std::string> paths;
    for (const char* r : rules) {
        const auto rule = nlohmann::json::parse(r);
        engine::Art::AddRules(nlohmann::json::array({rule}), "lazy");
        paths.push_back(rule["pattern"].get<std::string>());
    }
    std::vector<Bitmap> eager;
    for (auto& path : paths) eager.push_back(engine::Art::Draw(engine::Art::Match(path), path));
    float x = -2.2f;
    // Seven sprites from x = -2.2 to 2.0 in steps of 0.7 all lie in a view that is 5.4 units wide,
    // so one frame paints them all.
    for (std::size_t i = 0; i < paths.size(); ++i, x += 0.7f) {
        SCOPED_TRACE(paths[i]);
        auto tex = engine::Texture::Load(paths[i]);
        ASSERT_TRUE(tex);
        // Its size is known before a pixel is drawn.
        EXPECT_EQ(tex->width(), eager[i].width());
        EXPECT_EQ(tex->height(), eager[i].height());
        MakeSprite(paths[i], paths[i], {x, 0, 0});
    }
    // Text of other sizes first, then the frame that paints them all.
    engine::Art::Draw(engine::Art::Match("Lazy/rounded"), "Lazy/a much longer name than fits");
    const Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_GT(frame.DistinctColors(), 50u);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const Bitmap& lazy = engine::Texture::Load(paths[i])->bitmap();
        ASSERT_EQ(lazy.width(), eager[i].width());
        ASSERT_EQ(lazy.height(), eager[i].height());
        // With three iterators std::equal takes the second range to be as long as the first; the
        // size checks above make sure of it.
        EXPECT_TRUE(std::equal(lazy.data(), lazy.data() + lazy.width() * lazy.height(), eager[i].data()));
    }
}

TEST_F(Drawing, FilledImagesShowTheirFraction) {
    auto* canvas = MakeCanvas();
    auto* rt = MakeRect(canvas->transform(), "Bar", {0, 0}, {200, 100});
    auto* img = rt->gameObject()->AddComponent<engine::Image>();
    img->SetSprite("Test/green");
    img->SetType(engine::Image::Type::Filled);
    img->SetFillMethod(engine::Image::FillMethod::Horizontal);
    // The bar covers x = 170 to 370, so a quarter fills up to 220: 180 is filled, 230 is not.
    img->SetFillAmount(0.25f);
    Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270 - 90, 480}).g, 200);
    EXPECT_EQ(Pixel(frame, {270 - 40, 480}).g, 0);
    // Radial from the bottom, clockwise: half fills the left side.
    img->SetFillMethod(engine::Image::FillMethod::Radial360);
    // Clockwise from the bottom the fill takes the left side first, then the top right, then the
    // bottom right. The probes sit 50 and 30 pixels off the centre lines, in the middle of a
    // quarter and clear of the edges of the fill.
    img->SetFillAmount(0.5f);
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270 - 50, 480 + 30}).g, 200);
    EXPECT_EQ(Pixel(frame, {270 + 50, 480 + 30}).g, 0);
    img->SetFillAmount(0.75f);
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270 + 50, 480 + 30}).g, 200);  // top right now filled
    EXPECT_EQ(Pixel(frame, {270 + 50, 480 - 30}).g, 0);    // bottom right not yet
    // From the left and from the right, a quarter clockwise.
    img->SetFillOrigin(1);
    img->SetFillAmount(0.25f);
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270 - 50, 480 + 30}).g, 200);  // top left
    EXPECT_EQ(Pixel(frame, {270 - 50, 480 - 30}).g, 0);
    EXPECT_EQ(Pixel(frame, {270 + 50, 480 + 30}).g, 0);
    img->SetFillOrigin(3);
    frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270 + 50, 480 - 30}).g, 200);  // bottom right
    EXPECT_EQ(Pixel(frame, {270 + 50, 480 + 30}).g, 0);
    EXPECT_EQ(Pixel(frame, {270 - 50, 480 - 30}).g, 0);
}

TEST_F(Drawing, SkeletonsShowTheirAttachmentsAndWhatTheyPlay) {
    auto* sk = GameObject::Create("Figure")->AddComponent<engine::SkeletonAnimation>();
    sk->SetSkeletonDataPath("Test/figure");
    sk->SetAnimation(0, "idle", true);
    const Bitmap frame = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    EXPECT_EQ(Pixel(frame, {270, 480}), (Color32{0, 200, 0, 255}));  // the body attachment
    auto brightNear = [](const Bitmap& f) {
        int bright = 0;
        // The area reaches from just above the figure's centre to 100 pixels below it. A pixel of
        // the green picture has no red or blue and does not count, so light text is what this
        // finds.
        for (int y = 380; y < 500; ++y)
            for (int x = 230; x < 310; ++x) {
                const Color32 c = Pixel(f, {float(x), float(y)});
                if (c.r > 180 && c.g > 180 && c.b > 180) ++bright;
            }
        return bright;
    };
    EXPECT_EQ(brightNear(frame), 0);  // a figure that shows its pictures needs no label
    // With nothing to show, the animation's name is written in its place.
    ASSERT_TRUE(sk->skeleton().SetAttachment("body", ""));
    EXPECT_GT(brightNear(engine::ScreenCapture::CaptureScreenshotAsBitmap()), 10);
}

TEST_F(Drawing, ParticlesPlayForDurationPlusLifetime) {
    auto* ps = GameObject::Create("Puff")->AddComponent<engine::ParticleSystem>();
    ps->Stop();  // it started playing when it awoke
    ps->Clear();
    ps->duration = 0.5f;
    ps->startLifetime = 0.5f;
    ps->startDelay = 0.25f;
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    // At 1/60 s a step, for instance, 10 steps are 0.17 s, short of the 0.25 s delay, 20 are 0.33
    // s, past it, and 80 are 1.33 s, past the whole run of 1.25 s.
    rt().Step(10);
    EXPECT_EQ(ps->particleCount(), 0);  // still in its delay
    rt().Step(10);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
    rt().Step(60);  // past 0.25 + 0.5 + 0.5 s
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->IsAlive());
    ps->loop = true;
    ps->Play();
    // Far longer than one run of 1.25 s, so only the loop can keep it playing.
    rt().Step(200);
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    ps->Clear();
    EXPECT_FALSE(ps->IsAlive());
}

// Every kind of drawing, recorded and painted in bands of rows on several
// threads, is pixel for pixel what drawing it at once gives; and so is drawing
// it without the eight-pixel path. Over an opaque picture and a translucent one
// (which the eight-pixel path leaves to the plain one), with sprites grown,
// shrunk, flipped, turned, tinted, translucent, soft-edged and clipped, and
// flat shapes, shaded triangles, discs and lines.
TEST(Painting, RecordedThreadedAndWideDrawingAllGiveTheSamePicture) {
    using engine::Affine2;
    using engine::Color;
    using engine::Vec2;
    // A colour ramp inside a disc whose alpha fades out: transparent corners,
    // soft edges, an opaque middle.
    Bitmap soft(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const float d = std::hypot(x - 19.5f, y - 14.5f);
            // Alpha is (14 - d) * 40 cut to the range 0 to 255: full up to a distance of about
            // 7.6, fading from there and gone at 14. A corner is 24.3 away and would give about
            // -412 without the clamp.
            const int a = std::clamp(static_cast<int>((14 - d) * 40), 0, 255);
            soft.Set(x, y, {std::uint8_t(x * 6), std::uint8_t(y * 8), std::uint8_t(255 - x * 3), std::uint8_t(a)});
        }
    const Bitmap flat(16, 16, {30, 200, 90, 255});
    const engine::PixelRect all{0, 0, 40, 30};
    // One DrawTexture call: the region of tex to use, the map that places it and the tint. The
    // last two numbers of map are the shift: flat is 16 * 9 = 144 wide from x = -30, so it ends at
    // 114 with 30 columns cut off.
    struct Sprite {
        const Bitmap* tex;
        engine::PixelRect region;
        Affine2 map;
        Color tint;
    };
    const float c30 = std::cos(0.5236f), s30 = std::sin(0.5236f);
    const Sprite sprites[] = {
        {&soft, all, {3.3f, 0, 0, 3.3f, 10.3f, 5.7f}, {1, 1, 1, 1}},               // grown
        {&soft, all, {0.4f, 0, 0, 0.4f, 200.25f, 20.5f}, {1, 1, 1, 1}},            // shrunk to less than half
        {&soft, all, {0.7f, 0, 0, 0.7f, 150.5f, 100.1f}, {1, 0.5f, 0.2f, 1}},      // shrunk, tinted
        {&soft, all, {-2.1f, 0, 0, 1.9f, 290.0f, 120.3f}, {1, 1, 1, 0.5f}},        // flipped, translucent
        {&soft, all, {2.5f * c30, 2.5f * s30, -2.5f * s30, 2.5f * c30, 120, 60}, {0.3f, 1, 1, 0.8f}},  // turned
        {&soft, {5, 4, 33, 25}, {1.0f, 0, 0.3f, 1.0f, 40.5f, 150.5f}, {1, 1, 1, 1}},  // part of it, sheared
        {&flat, {0, 0, 16, 16}, {9.0f, 0, 0, 3.0f, -30.0f, 170.0f}, {1, 1, 1, 1}},  // flat, off the left edge
        {&soft, all, {1.0f, 0, 0, 1.0f, 260.0f, 180.0f}, {1, 1, 1, 1}},            // texel for texel, off the bottom
    };
    // All three ways of painting run this same sequence, so a difference in the pictures comes
    // from the way and not from the calls.
    auto draw = [&](engine::Painter& p, Color32 background) {
        p.Clear(background);
        for (const auto& s : sprites) p.DrawTexture(*s.tex, s.region, s.map, s.tint);
        // The clip holds for the texture and the hexagon only and must be popped before the
        // triangle. Its edges lie between pixels, so how they are rounded has to agree too.
        p.PushClip(60.5f, 40.2f, 180.7f, 130.9f);
        p.DrawTexture(soft, all, {4.0f, 0, 0, 4.0f, 50, 30}, {1, 1, 1, 1});
        const Vec2 hexagon[6] = {{100, 50}, {140, 60}, {150, 100}, {120, 125}, {80, 110}, {75, 70}};
        p.FillConvex(hexagon, 6, {0.9f, 0.1f, 0.4f, 0.6f});
        p.PopClip();
        p.FillTriangle({10, 190}, {90, 120}, {150, 200}, {1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.2f});
        p.FillCircle({230.3f, 60.6f}, 25.4f, {1, 1, 0.5f, 0.7f});
        p.FillCircle({20, 20}, 1.5f, {1, 1, 1, 1});
        p.DrawLine({5, 100}, {295, 140}, 1, 9, {0.2f, 0.8f, 1, 0.9f});
    };
    // Odd sizes: rows that do not fill whole bands, spans that end mid-group.
    for (const Color32 background : {Color32{10, 20, 30, 255}, Color32{10, 20, 30, 128}}) {
        SCOPED_TRACE(int(background.a));
        // 301 is 37 * 8 + 5, so a row across the whole picture leaves five pixels after the last
        // full group of eight.
        Bitmap plain(301, 203), wide(301, 203), threaded(301, 203);
        // The switch is static and so shared by all painters. It is set before the plain and the
        // wide drawing, and the second background starts by turning it off again; the threaded
        // painter runs with it still on.
        engine::Painter::SetWidePixels(false);
        {
            engine::Painter p(plain);
            draw(p, background);
        }
        engine::Painter::SetWidePixels(true);
        {
            engine::Painter p(wide);
            draw(p, background);
        }
        {
            engine::Painter p(threaded);
            p.BeginRecording();
            draw(p, background);
            EXPECT_GT(p.recordedCount(), 10u);
            engine::PaintWorkers workers(3);
            p.Paint(&workers);
        }
        EXPECT_GT(plain.DistinctColors(), 1000u);  // the drawings did draw
        int wideDiffs = 0, threadedDiffs = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                // The counter goes up only when the pixels differ, and only its first rise reports
                // a place. Later differences are just counted, so a broken picture gives a few
                // messages instead of thousands.
                if (!(wide.At(x, y) == plain.At(x, y)) && wideDiffs++ == 0) ADD_FAILURE() << "wide differs at " << x << "," << y;
                if (!(threaded.At(x, y) == plain.At(x, y)) && threadedDiffs++ == 0)
                    ADD_FAILURE() << "threaded differs at " << x << "," << y;
            }
        EXPECT_EQ(wideDiffs, 0);
        EXPECT_EQ(threadedDiffs, 0);
    }
}

}  // namespace
