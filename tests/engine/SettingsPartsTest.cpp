#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EngineFixture.h"
#include "engine/Settings.h"

using engine::SettingsStore;

namespace {

class SettingsSplice : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::MakeTempDir("settings-splice"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path file() const { return dir / "settings.db"; }
    std::filesystem::path dir;
};

// A text with no repeats, so a byte in the wrong place shows.
std::string Pattern(std::size_t n, unsigned salt) {
    std::string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('!' + (i * 7 + i / 94 + salt) % 94);
    return s;
}

// Edits of every size at every kind of place (start, end, inside, across many
// parts), the same edits on a plain string beside; the store must agree at
// every step and after reopening the file.
TEST_F(SettingsSplice, EditsOfALongTextMatchThePlainTextAndSurviveReopen) {
    std::string model = Pattern(60000, 0);
    {
        SettingsStore s(file());
        s.SetString("UserData", model);
        s.SetString("small", "abc");
        std::uint32_t seed = 12345;
        auto next = [&](std::uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return n ? (seed >> 8) % n : 0;
        };
        for (int step = 0; step < 400; ++step) {
            const std::size_t size = model.size();
            std::size_t offset, count;
            std::string text;
            switch (step % 5) {
                case 0: offset = next(static_cast<std::uint32_t>(size + 1)); count = 0; text = Pattern(1 + next(40), step); break;
                case 1: offset = next(static_cast<std::uint32_t>(size)); count = std::min<std::size_t>(size - offset, next(60)); text = Pattern(next(60), step); break;
                case 2: offset = size; count = 0; text = Pattern(1 + next(12000), step); break;  // appended, cut into parts
                case 3: offset = next(static_cast<std::uint32_t>(size / 2)); count = std::min<std::size_t>(size - offset, 1000 + next(8000)); break;  // a span of parts removed
                default: offset = 0; count = next(3); text = Pattern(next(3), step); break;
            }
            s.Splice("UserData", offset, count, text);
            model.replace(offset, count, text);
            ASSERT_TRUE(s.GetString("UserData") == model) << "step " << step << ", " << model.size() << " bytes";
        }
        // Many growths at one place: the parts there are cut again and again.
        for (int i = 0; i < 40; ++i) {
            const std::string text = Pattern(3000, 100 + i);
            s.Splice("UserData", 1000, 0, text);
            model.replace(1000, 0, text);
        }
        ASSERT_TRUE(s.GetString("UserData") == model);
        // Shrunk to a short text and grown again.
        s.Splice("UserData", 10, model.size() - 20, "-middle-");
        model.replace(10, model.size() - 20, "-middle-");
        EXPECT_EQ(s.GetString("UserData"), model);
        s.Splice("UserData", 5, 0, Pattern(30000, 9));
        model.replace(5, 0, Pattern(30000, 9));
        EXPECT_EQ(s.GetString("UserData"), model);
        s.Splice("small", 1, 1, "BBB");
    }
    SettingsStore s(file());
    EXPECT_TRUE(s.GetString("UserData") == model);
    EXPECT_EQ(s.GetString("small"), "aBBBc");
    EXPECT_EQ(s.All().size(), 2u);
}

TEST_F(SettingsSplice, LongTextsAreWrittenWholeReplacedAndDeletedLikeAnyOther) {
    const std::string big = Pattern(50000, 3);
    {
        SettingsStore s(file());
        s.SetString("a", big);
        s.SetString("b", big);
        s.SetString("b", "short now");  // a long text replaced by a short one
        s.SetString("c", big);
        s.DeleteKey("c");
        const auto r = s.Revision("a");
        s.Splice("a", 100, 1, "#");
        EXPECT_NE(s.Revision("a"), r);
        EXPECT_EQ(s.Revision("never"), 0u);
    }
    {
        SettingsStore s(file());
        std::string a = big;
        a.replace(100, 1, "#");
        EXPECT_EQ(s.GetString("a"), a);
        EXPECT_EQ(s.GetString("b"), "short now");
        EXPECT_FALSE(s.HasKey("c"));
        s.DeleteAll();
    }
    SettingsStore s(file());
    EXPECT_TRUE(s.All().empty());
}

TEST_F(SettingsSplice, AnEditOutsideTheTextIsRefusedAndChangesNothing) {
    SettingsStore s(file());
    const std::string big = Pattern(40000, 1);
    s.SetString("a", big);
    const auto r = s.Revision("a");
    EXPECT_THROW(s.Splice("a", big.size() + 1, 0, "x"), engine::SettingsError);
    EXPECT_THROW(s.Splice("a", big.size() - 2, 3, "x"), engine::SettingsError);
    EXPECT_THROW(s.Splice("missing", 0, 0, "x"), engine::SettingsError);
    EXPECT_EQ(s.GetString("a"), big);
    EXPECT_EQ(s.Revision("a"), r);
    EXPECT_FALSE(s.HasKey("missing"));
}

}  // namespace
