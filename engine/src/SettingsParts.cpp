// Long texts of the settings store (a player's record tables grow to hundreds
// of kilobytes) are kept as ordered parts of a few kilobytes, so that a small
// change to one is written as the part it falls in, not as the whole text.
// Every write is still one transaction: a kill at any point leaves each entry
// either as it was or as written, never a mixture of parts.
#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "engine/Settings.h"

namespace engine {
namespace {

// Parts are cut to about kPartSize bytes and cut again when an edit grows one
// past kPartMax; either way a part fits in a page of the database (rows of a
// table with row ids keep up to about 4 KB in the page), so changing one part
// writes a page or two to the log.
constexpr std::size_t kPartSize = 2048;
constexpr std::size_t kPartMax = 3584;
// Sequence numbers leave room between neighbours for parts cut later.
constexpr std::int64_t kSeqStep = std::int64_t{1} << 24;

class Prepared {
public:
    Prepared() = default;
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() { sqlite3_finalize(s_); }

    sqlite3_stmt* Get(sqlite3* db, const char* sql) {
        if (!s_ && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s_);
            s_ = nullptr;
            throw SettingsError(sqlite3_errmsg(db));
        }
        return s_;
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Runs a prepared statement to its end with the bindings given; the texts are
// read during the step only.
void Run(sqlite3* db, sqlite3_stmt* s, std::string_view name, std::int64_t seq = 0, std::string_view data = {},
         bool withData = false) {
    sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (sqlite3_bind_parameter_count(s) >= 2) sqlite3_bind_int64(s, 2, seq);
    if (withData) sqlite3_bind_blob(s, 3, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) throw SettingsError(sqlite3_errmsg(db));
}

// The statements that open and close a write, prepared once: parsing them
// anew cost a save as much as its own update.
struct TransactionStatements {
    Prepared begin, savepoint, commit, release;
};

// All or nothing: rolled back unless committed. Inside a write group it is
// a savepoint of the group's transaction, which alone reaches the file.
class Transaction {
public:
    Transaction(sqlite3* db, TransactionStatements& s) : db_(db), s_(s), nested_(sqlite3_get_autocommit(db) == 0) {
        Step(nested_ ? s_.savepoint.Get(db_, "SAVEPOINT part_write") : s_.begin.Get(db_, "BEGIN IMMEDIATE"));
    }
    ~Transaction() {
        if (done_) return;
        if (nested_) {
            sqlite3_exec(db_, "ROLLBACK TO part_write", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE part_write", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    void Commit() {
        Step(nested_ ? s_.release.Get(db_, "RELEASE part_write") : s_.commit.Get(db_, "COMMIT"));
        done_ = true;
    }

private:
    void Step(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) throw SettingsError(sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    TransactionStatements& s_;
    bool nested_;
    bool done_ = false;
};

// Lengths of the pieces a text of `size` bytes is cut into.
std::vector<std::size_t> Cuts(std::size_t size) {
    std::vector<std::size_t> out;
    if (size == 0) return out;
    const std::size_t n = std::max<std::size_t>(1, (size + kPartSize - 1) / kPartSize);
    for (std::size_t i = 0; i < n; ++i) out.push_back(size * (i + 1) / n - size * i / n);
    return out;
}

}  // namespace

struct SettingsStore::PartStatements {
    Prepared upsertEntry, deleteEntry, insertPart, updatePart, deletePart, deleteParts;
    TransactionStatements transaction;
};

void SettingsStore::ClosePartStatements() {
    delete partStatements_;
    partStatements_ = nullptr;
}

void SettingsStore::Bump(const std::string& name) { revisions_[name] = ++lastRevision_; }

std::uint64_t SettingsStore::Revision(const std::string& name) const {
    auto it = revisions_.find(name);
    return it == revisions_.end() ? 0 : it->second;
}

void SettingsStore::LoadParts() {
    char* err = nullptr;
    if (sqlite3_exec(db_,
                     "CREATE TABLE IF NOT EXISTS parts(name TEXT NOT NULL, seq INTEGER NOT NULL, data BLOB NOT NULL, "
                     "PRIMARY KEY(name, seq))",
                     nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw SettingsError(why);
    }
    parts_.clear();
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name, seq, data FROM parts ORDER BY name, seq", -1, &q, nullptr) != SQLITE_OK)
        throw SettingsError(sqlite3_errmsg(db_));
    int rc;
    std::string* text = nullptr;
    std::vector<Part>* list = nullptr;
    std::string current;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        const std::string name = n ? std::string(n, static_cast<std::size_t>(sqlite3_column_bytes(q, 0))) : std::string();
        if (!list || name != current) {
            // A text kept in parts has no row of its own; the parts are the text.
            current = name;
            text = &cache_[name];
            text->clear();
            list = &parts_[name];
        }
        const auto* d = static_cast<const char*>(sqlite3_column_blob(q, 2));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(q, 2));
        if (d) text->append(d, size);
        list->push_back({sqlite3_column_int64(q, 1), d ? size : 0, d ? std::string(d, size) : std::string()});
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) throw SettingsError(sqlite3_errmsg(db_));
}

void SettingsStore::WriteWhole(const std::string& name, const std::string* value) {
    if (!partStatements_) partStatements_ = new PartStatements;
    PartStatements& ps = *partStatements_;
    std::vector<Part> parts;
    try {
        Transaction t(db_, ps.transaction);
        Run(db_, ps.deleteParts.Get(db_, "DELETE FROM parts WHERE name = ?1"), name);
        Run(db_, ps.deleteEntry.Get(db_, "DELETE FROM entries WHERE name = ?1"), name);
        if (value && value->size() >= kPartsFrom) {
            sqlite3_stmt* ins = ps.insertPart.Get(db_, "INSERT INTO parts(name, seq, data) VALUES(?1, ?2, ?3)");
            std::size_t at = 0;
            for (std::size_t len : Cuts(value->size())) {
                const std::int64_t seq = static_cast<std::int64_t>(parts.size() + 1) * kSeqStep;
                Run(db_, ins, name, seq, std::string_view(*value).substr(at, len), true);
                parts.push_back({seq, len, value->substr(at, len)});
                at += len;
            }
        } else if (value) {
            sqlite3_stmt* up = ps.upsertEntry.Get(db_, "INSERT INTO entries(name, value) VALUES(?1, ?2)");
            sqlite3_bind_text(up, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(up, 2, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
            const int rc = sqlite3_step(up);
            sqlite3_reset(up);
            sqlite3_clear_bindings(up);
            if (rc != SQLITE_DONE) throw SettingsError(sqlite3_errmsg(db_));
        }
        t.Commit();
    } catch (const SettingsError& e) {
        throw SettingsError("cannot write ->" + name + "<- to the settings store ->" + path_.string() + "<-: " + e.what());
    }
    if (parts.empty()) parts_.erase(name);
    else parts_[name] = std::move(parts);
    Wrote();
}

void SettingsStore::Splice(const std::string& name, std::size_t offset, std::size_t count, std::string_view text) {
    RefuseInFailedGroup(name);
    auto entry = cache_.find(name);
    if (entry == cache_.end()) throw SettingsError("cannot change ->" + name + "<-: the settings store has no such entry");
    auto found = parts_.find(name);
    std::size_t size = 0;
    if (found == parts_.end()) size = entry->second.size();
    else
        for (const Part& part : found->second) size += part.size;
    if (offset > size || count > size - offset)
        throw SettingsError("cannot change ->" + name + "<-: bytes " + std::to_string(offset) + " to " +
                            std::to_string(offset + count) + " are outside its text");
    // The whole text spliced, for the ways that write it whole.
    auto whole = [&] {
        Refresh(name);
        const std::string& value = cache_.find(name)->second;
        std::string v = value.substr(0, offset);
        v.append(text);
        v.append(value, offset + count);
        return v;
    };
    const std::size_t newSize = size - count + text.size();
    if (found == parts_.end() || newSize < kPartsFrom / 2) {
        // A short text is written whole; it is cheap, and one row is simplest.
        SetString(name, whole());
        return;
    }
    std::vector<Part>& parts = found->second;
    // The parts k..m that hold the changed bytes (an insertion at the very end
    // goes into the last part).
    std::size_t k = 0, start = 0;
    while (k + 1 < parts.size() && offset >= start + parts[k].size) start += parts[k++].size;
    std::size_t m = k, end = start + parts[k].size;
    while (m + 1 < parts.size() && offset + count > end) end += parts[++m].size;

    std::string merged;
    merged.reserve(end - start - count + text.size());
    for (std::size_t i = k; i <= m; ++i) merged += parts[i].data;
    merged.replace(offset - start, count, text);
    std::vector<std::size_t> cuts;
    if (merged.size() <= kPartMax) {
        if (!merged.empty()) cuts.push_back(merged.size());
    } else {
        cuts = Cuts(merged.size());
    }
    // Sequence numbers: the old parts' own first, then new ones spread in the
    // gap before the next part.
    std::vector<std::int64_t> seqs;
    for (std::size_t i = k; i <= m && seqs.size() < cuts.size(); ++i) seqs.push_back(parts[i].seq);
    const std::int64_t next = m + 1 < parts.size() ? parts[m + 1].seq : std::numeric_limits<std::int64_t>::max() / 2;
    const std::size_t extra = cuts.size() - seqs.size();
    if (extra > 0) {
        const std::int64_t after = seqs.empty() ? parts[k].seq : seqs.back();
        // A damaged or hand-edited file may hold numbers near both ends of the
        // range: the gap is taken unsigned, where it always fits.
        const std::uint64_t gap = next > after ? static_cast<std::uint64_t>(next) - static_cast<std::uint64_t>(after) : 0;
        const std::uint64_t step = gap / (static_cast<std::uint64_t>(extra) + 1);
        if (step < 1) {
            // No room left between the neighbours: the text is cut anew.
            std::string v = whole();
            Bump(name);
            WriteWhole(name, &v);
            cache_[name] = std::move(v);
            stale_.erase(name);
            return;
        }
        // Each new number lies between after and next, so the unsigned sum
        // lands back in range.
        for (std::size_t i = 1; i <= extra; ++i)
            seqs.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(after) + step * i));
    }

    if (!partStatements_) partStatements_ = new PartStatements;
    PartStatements& ps = *partStatements_;
    try {
        Transaction t(db_, ps.transaction);
        std::size_t at = 0;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const std::string_view piece = std::string_view(merged).substr(at, cuts[i]);
            at += cuts[i];
            if (k + i <= m)
                Run(db_, ps.updatePart.Get(db_, "UPDATE parts SET data = ?3 WHERE name = ?1 AND seq = ?2"), name,
                    seqs[i], piece, true);
            else
                Run(db_, ps.insertPart.Get(db_, "INSERT INTO parts(name, seq, data) VALUES(?1, ?2, ?3)"), name, seqs[i],
                    piece, true);
        }
        for (std::size_t i = k + cuts.size(); i <= m; ++i)
            Run(db_, ps.deletePart.Get(db_, "DELETE FROM parts WHERE name = ?1 AND seq = ?2"), name, parts[i].seq);
        t.Commit();
    } catch (const SettingsError& e) {
        throw SettingsError("cannot write ->" + name + "<- to the settings store ->" + path_.string() + "<-: " + e.what());
    }
    std::vector<Part> cut;
    std::size_t at = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        cut.push_back({seqs[i], cuts[i], merged.substr(at, cuts[i])});
        at += cuts[i];
    }
    const auto first = parts.begin() + static_cast<std::ptrdiff_t>(k);
    parts.erase(first, parts.begin() + static_cast<std::ptrdiff_t>(m + 1));
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(k), std::make_move_iterator(cut.begin()),
                 std::make_move_iterator(cut.end()));
    stale_.insert(name);
    Bump(name);
    Wrote();
}

}  // namespace engine
