#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <vector>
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

// A long text changed in its parts is joined again only when read: many
// edits between reads, edits inside a write group that is rolled back or
// committed, a whole write and a deletion over edited parts all read as the
// same edits on a plain string.
TEST_F(SettingsSplice, EditsReadOnlyNowAndThenAndInsideGroupsMatchThePlainText) {
    std::string model = Pattern(40000, 5);
    {
        SettingsStore s(file());
        s.SetString("UserData", model);
        auto edit = [&](std::size_t offset, std::size_t count, const std::string& text) {
            s.Splice("UserData", offset, count, text);
            model.replace(offset, count, text);
        };
        for (int i = 0; i < 50; ++i) edit((i * 797) % model.size(), i % 7, Pattern(i % 11, i));
        EXPECT_TRUE(s.GetString("UserData") == model);
        EXPECT_TRUE(s.All().at("UserData") == model);

        // Rolled back: reads inside see the edits, reads after see none,
        // and edits left unread when the group began are kept.
        edit(5, 5, "unread");
        const std::string before = model;
        s.BeginGroup();
        for (int i = 0; i < 20; ++i) edit((i * 1231) % model.size(), 3, "<group>");
        edit(model.size(), 0, Pattern(20000, 8));  // cut into new parts
        EXPECT_TRUE(s.Find("UserData") == model);
        s.RollbackGroup();
        model = before;
        EXPECT_TRUE(s.GetString("UserData") == model);
        for (int i = 0; i < 10; ++i) edit(i * 3000, 2, "after");

        // Committed, with edits unread when the group began.
        s.BeginGroup();
        for (int i = 0; i < 10; ++i) edit(i * 2900 + 1, 1, "in");
        s.CommitGroup();
        EXPECT_TRUE(s.GetString("UserData") == model);

        // A second long text: edited, then written whole or deleted unread.
        s.SetString("b", Pattern(30000, 1));
        s.Splice("b", 10, 5, "x");
        s.SetString("b", "whole");
        s.SetString("c", Pattern(30000, 2));
        s.Splice("c", 10, 5, "x");
        s.DeleteKey("c");
        EXPECT_EQ(s.GetString("b"), "whole");
        EXPECT_FALSE(s.Find("c"));
        edit(100, 1, "last, unread");
    }
    SettingsStore s(file());
    EXPECT_TRUE(s.GetString("UserData") == model);
    EXPECT_EQ(s.GetString("b"), "whole");
    EXPECT_FALSE(s.HasKey("c"));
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

namespace {

// Rewrites the sequence numbers of a text's parts, in their order.
void RenumberParts(const std::filesystem::path& file, const std::string& name, const std::vector<std::int64_t>& seqs) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    std::vector<std::int64_t> old;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT seq FROM parts WHERE name = ?1 ORDER BY seq", -1, &q, nullptr);
    sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) old.push_back(sqlite3_column_int64(q, 0));
    sqlite3_finalize(q);
    ASSERT_EQ(old.size(), seqs.size());
    // Through negative numbers first, so no new number meets an old one.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < old.size(); ++i) {
            sqlite3_stmt* u = nullptr;
            sqlite3_prepare_v2(db, "UPDATE parts SET seq = ?1 WHERE name = ?2 AND seq = ?3", -1, &u, nullptr);
            sqlite3_bind_int64(u, 1, pass == 0 ? -static_cast<std::int64_t>(i) - 1 : seqs[i]);
            sqlite3_bind_text(u, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(u, 3, pass == 0 ? old[i] : -static_cast<std::int64_t>(i) - 1);
            EXPECT_EQ(sqlite3_step(u), SQLITE_DONE);
            sqlite3_finalize(u);
        }
    sqlite3_close(db);
}

}  // namespace

// Parts numbered near both ends of the 64-bit range (a damaged or hand-edited
// file): an edit that needs new parts between them still lands whole, and the
// text reads back the same after reopening.
TEST_F(SettingsSplice, PartsNumberedNearTheLimitsTakeAnEditThatCutsNewParts) {
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min(), hi = std::numeric_limits<std::int64_t>::max();
    std::string model = Pattern(40000, 3);
    std::size_t parts = 0;
    {
        SettingsStore s(file());
        s.SetString("a", model);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().string().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM parts WHERE name = 'a'", -1, &q, nullptr);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        parts = static_cast<std::size_t>(sqlite3_column_int64(q, 0));
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
    ASSERT_GT(parts, 3u);
    struct Case {
        const char* what;
        std::vector<std::int64_t> seqs;
        std::size_t offset;
    };
    std::vector<std::int64_t> ends{lo}, top{lo + 1};
    for (std::size_t i = 1; i < parts; ++i) ends.push_back(hi - static_cast<std::int64_t>(parts - i));
    for (std::size_t i = 1; i < parts; ++i) top.push_back(lo + 1 + static_cast<std::int64_t>(i));
    const std::vector<Case> cases = {
        {"first part at the bottom, the rest at the top", ends, 10},
        {"every part packed at the bottom", top, 10},
        {"the last part grown at the top of the range", ends, model.size() - 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RenumberParts(file(), "a", c.seqs);
        const std::string text = Pattern(9000, 7);
        {
            SettingsStore s(file());
            ASSERT_EQ(s.GetString("a"), model);
            s.Splice("a", c.offset, 2, text);
            model.replace(c.offset, 2, text);
            EXPECT_EQ(s.GetString("a"), model);
        }
        SettingsStore s(file());
        EXPECT_EQ(s.GetString("a"), model);
        // Back to as many parts as the next case renumbers.
        s.SetString("a", model.substr(0, 40000));
        model = model.substr(0, 40000);
    }
}
