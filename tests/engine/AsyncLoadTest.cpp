// Loads that finish later: a whole-file read hands its bytes to the main
// thread exactly one frame after it was asked, a cancelled or failed one is
// handled, a runtime torn down with reads under way runs none of them; and
// PNG bytes decode in memory as a file does.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "engine/AsyncLoad.h"
#include "engine/Png.h"
#include "engine/PngMemory.h"
#include "engine/Runtime.h"

namespace {

class AsyncLoadTest : public testsupport::EngineTest {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        auto file = dataDir_ / name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a read is asked for.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

}  // namespace

TEST_F(AsyncLoadTest, AReadCompletesOnTheNextFrameOnTheMainThreadAndACancelledOneNever) {
    // The explicit length of 7 keeps the zero byte; without it the string would end after "abc".
    // The read must bring back all seven bytes.
    const auto file = Write("a.bin", std::string("abc\0def", 7));
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> got;
    engine::AsyncLoad::ReadAllBytes(file, [&](engine::FileReadResult r) {
        EXPECT_TRUE(std::this_thread::get_id() == mainThread);
        got.push_back(r.ok ? std::string(r.bytes.begin(), r.bytes.end()) : "failed: " + r.error);
    });
    const auto dropped = engine::AsyncLoad::ReadAllBytes(file, [&](engine::FileReadResult) { got.push_back("dropped"); });
    engine::AsyncLoad::ReadAllBytes(dataDir_ / "missing.bin", [&](engine::FileReadResult r) {
        got.push_back(r.ok ? "read" : "missing");
    });
    engine::AsyncLoad::Cancel(dropped);
    EXPECT_TRUE(got.empty());
    // Cancelling drops the callback, not the entry: the cancelled read still counts as pending
    // until the next frame clears it.
    EXPECT_EQ(engine::AsyncLoad::Pending(), 3u);
    rt().Step(1);
    // Results arrive in the order they were asked for, and a missing file still gets its callback,
    // with ok false.
    EXPECT_EQ(got, (std::vector<std::string>{std::string("abc\0def", 7), "missing"}));
    EXPECT_EQ(engine::AsyncLoad::Pending(), 0u);

    // A completion that throws is logged; the others still run.
    engine::AsyncLoad::ReadAllBytes(file, [](engine::FileReadResult) { throw std::runtime_error("boom"); });
    engine::AsyncLoad::ReadAllBytes(file, [&](engine::FileReadResult) { got.push_back("after"); });
    rt().Step(1);
    EXPECT_EQ(got.back(), "after");
}

// A sprite load has no callback here; the caller keeps the request and polls isDone, which turns
// true only once a frame has run.
TEST_F(AsyncLoadTest, ASpriteRequestIsDoneAtTheNextFrame) {
    auto req = engine::AsyncLoad::LoadSprite("UI/Common/panel");
    EXPECT_FALSE(req->isDone);
    rt().Step(1);
    EXPECT_TRUE(req->isDone);
    EXPECT_TRUE(req->asset);
}

// The callbacks hold a reference to a local variable, as game code might to an object about to go.
// Stopping the runtime must drop them, not run them late. It is started again so that the test
// ends with a runtime, as it began.
TEST_F(AsyncLoadTest, ARuntimeTornDownWithReadsUnderWayRunsNoneOfThem) {
    const auto file = Write("b.bin", "x");
    bool ran = false;
    for (int i = 0; i < 4; ++i) engine::AsyncLoad::ReadAllBytes(file, [&](engine::FileReadResult) { ran = true; });
    StopRuntime();
    EXPECT_FALSE(ran);
    StartRuntime();
}

TEST(PngMemory, BytesDecodeAsTheFileDoesAndOthersAreRefused) {
    const auto dir = testsupport::MakeTempDir("pngmem");
    engine::Bitmap b(3, 2, {10, 20, 30, 40});
    // One odd pixel in the far corner of a 3 by 2 picture shows up swapped axes, flipped rows or
    // mixed channels, which a single colour would hide.
    b.Set(2, 1, {1, 2, 3, 4});
    ASSERT_TRUE(engine::Png::Write(dir / "p.png", b));
    std::ifstream in(dir / "p.png", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto back = engine::PngMemory::Decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->At(2, 1), (engine::Color32{1, 2, 3, 4}));

    std::string error;
    // Three kinds of bad input: no bytes, bytes without a PNG signature, and a real file cut in
    // half, whose start looks valid.
    for (const std::vector<std::uint8_t>& bad :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'n', 'o', 't'},
          std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2))}) {
        // Cleared each time, so that a message from the previous case cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(engine::PngMemory::Decode(bad, &error));
        EXPECT_FALSE(error.empty());
    }
    std::filesystem::remove_all(dir);
}
