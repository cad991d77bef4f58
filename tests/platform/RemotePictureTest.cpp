// Friends' pictures come from addresses others choose: only https, at most
// 1 MiB, only a PNG of at most 1024 pixels a side, read from memory.
#include <fstream>
#include <iterator>

#include "EngineFixture.h"
#include "engine/Png.h"
#include "platform/RemotePicture.h"

namespace {

using platform::RemotePicture;

// Checks the two gates a friend's picture passes: the address test before a fetch, and the decoder
// on bytes already in memory. No network is needed, as the one fetch made here has a refused
// address. Valid pictures are written by the engine's own PNG writer and read back, so that a
// refusal comes from the limit under test and not from a malformed file.
class RemotePictureTest : public testsupport::EngineTest {
protected:
    std::string PngBytes(int w, int h) {
        const auto file = dataDir_ / "p.png";
        engine::Bitmap b(w, h, {10, 200, 30, 255});
        EXPECT_TRUE(engine::Png::Write(file, b));
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(RemotePictureTest, OnlyHttpsAddressesAreFetched) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://pictures.example/a.png", true}, {"http://pictures.example/a.png", false},
        {"file:///etc/passwd", false},            {"ftp://x/a.png", false},
        {"https://", false},                      {"https://a b/c", false},
        {"HTTPS://x/a.png", false},               {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(RemotePicture::Allowed(c.url), c.allowed) << c.url;
    bool answered = false;
    RemotePicture::Fetch("http://pictures.example/a.png", [&](std::optional<engine::Bitmap> p) {
        answered = true;
        EXPECT_FALSE(p);
    });
    // No frame was stepped: a refused address is answered inside the call, with no picture.
    EXPECT_TRUE(answered);
}

TEST_F(RemotePictureTest, OnlySmallPngPicturesAreDecoded) {
    const std::string good = PngBytes(64, 48);
    // Still begins like a PNG, so it gets further than the HTML row before it fails.
    std::string truncated = good.substr(0, good.size() / 2);
    std::string jpeg = "\xff\xd8\xff\xe0" + std::string(100, '\0');
    // A good picture with zeros behind it, so its size is what must refuse it.
    std::string huge = good + std::string(RemotePicture::kMaxBytes, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"a small PNG", good, true},
        {"1024 a side", PngBytes(1024, 1), true},
        {"wider than 1024", PngBytes(1025, 1), false},
        {"taller than 1024", PngBytes(1, 1025), false},
        {"over 1 MiB", huge, false},
        {"not an image", "<html>hello</html>", false},
        {"another format", jpeg, false},
        {"a broken PNG", truncated, false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto picture = RemotePicture::Decode(c.bytes, &why);
        EXPECT_EQ(picture.has_value(), c.ok) << c.name << ": " << why;
        if (picture && std::string(c.name) == "a small PNG") {
            EXPECT_EQ(picture->width(), 64);
            EXPECT_EQ(picture->height(), 48);
            // The green of the colour {10, 200, 30} that PngBytes fills with.
            EXPECT_EQ(picture->At(3, 3).g, 200);
        }
    }
}

}  // namespace
