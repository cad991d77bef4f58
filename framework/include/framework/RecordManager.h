#pragma once
// The record store: all of the player's persistent state, as typed values under
// text keys grouped into named tables. Each table is kept whole as one JSON text
// in the engine's settings store under the table's name and rewritten on every
// save of any of its keys (the store writes through, so a crash after a save
// loses nothing). Reads go through a per-runtime cache of parsed tables; a
// cached table also keeps each member's stored text, so a save rebuilds only
// the member it changes and its cost does not grow with the number of keys
// beyond copying the table's text once.
//
// Stored text of a table with UserLevel = 5 (int) and Language = EN (text):
//   {"UserLevel":"{\"m_type\":2,\"m_content\":\"5\",\"m_enumType\":\"\"}",
//    "Language":"{\"m_type\":0,\"m_content\":\"EN\",\"m_enumType\":\"\"}"}
// (one line, no white space).
//
// A player's saved data never stops the game: a stored text that is not a JSON
// object, or a member that is not a valid value, is logged and its raw text kept
// once under the entry "<table>.broken" (".broken.2" ... for later different
// texts); the broken members read as absent, every valid member is kept.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "framework/OrderedMap.h"
#include "framework/SingleField.h"

using RecordTable = OrderedMap<SingleField>;

// A read whose stored content is not of the asked kind, or a save that did not
// reach the store. The message names the table and key between "->" and "<-".
class RecordException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RecordManager {
public:
    static constexpr const char* c_directoryName = "Record";
    static constexpr const char* c_expandName = "json";
    // Entries of the settings store that hold one plain text, not a record
    // table; passes over every table leave them alone.
    static bool IsPlainSetting(const std::string& name);

    // The parsed table (cached). The reference is valid until CleanRecord,
    // SaveRecordDataFile or a cache clean; saves change it in place.
    static const RecordTable& GetData(const std::string& table);

    static std::int32_t GetIntRecord(const std::string& table, const std::string& key, std::int32_t def);
    // Unix times and other numbers that outgrow 32 bits.
    static std::int64_t GetLongRecord(const std::string& table, const std::string& key, std::int64_t def);
    static std::string GetStringRecord(const std::string& table, const std::string& key, const std::string& def);
    static bool GetBoolRecord(const std::string& table, const std::string& key, bool def);
    static float GetFloatRecord(const std::string& table, const std::string& key, float def);

    static void SaveRecord(const std::string& table, const std::string& key, const std::string& value);
    static void SaveRecord(const std::string& table, const std::string& key, const char* value);
    static void SaveRecord(const std::string& table, const std::string& key, std::string_view value);
    static void SaveRecord(const std::string& table, const std::string& key, std::int32_t value);
    static void SaveRecord(const std::string& table, const std::string& key, bool value);
    static void SaveRecord(const std::string& table, const std::string& key, float value);
    // Any other value (64-bit ints, enums, doubles) through the typed writer,
    // stored as a text value: a Unix time is its digits, an enum its quoted name.
    template <class T>
    static void SaveRecord(const std::string& table, const std::string& key, const T& value) {
        SaveField(table, key, SingleField::FromString(Serializer::Serialize(value)));
    }
    // Reads a value written by the typed writer back (absent: the default).
    template <class T>
    static T GetTRecord(const std::string& table, const std::string& key, const T& def) {
        const SingleField* f = Find(table, key);
        if (!f) return def;
        try {
            return Deserializer::Deserialize<T>(f->m_content);
        } catch (const std::exception& e) {
            throw RecordException(Where(table, key) + e.what());
        }
    }

    static void SaveField(const std::string& table, const std::string& key, const SingleField& field);

    // Empties the table and writes it ("{}").
    static void CleanRecord(const std::string& table);
    // Deletes the legacy record folder's contents, the cache and every entry of
    // the settings store.
    static void CleanAllRecord();
    // The table's stored text: the cached table written anew, else the store's
    // entry, else the legacy file, else "".
    static std::string GetRecordJsonData(const std::string& table);
    // Stores the text as the table's entry and drops the cached copy.
    static void SaveRecordDataFile(const std::string& table, const std::string& text);
    static void CleanCache();

    // The stored text of a table, and its parse (broken parts kept and logged
    // as described above; `table` names the entries).
    static std::string Serialize(const RecordTable& table);
    static RecordTable Parse(const std::string& table, const std::string& text);

    static std::filesystem::path LegacyFile(const std::string& table);

    // Keeps a broken table's text once under "<table>.broken" (".broken.2" ...
    // for later different texts) and logs why.
    static void KeepBroken(const std::string& table, const std::string& text, const std::string& why);

    // Runs `body` as one write group of the settings store: every save inside
    // lands in one transaction, together or not at all (a kill before the end
    // keeps none). An exception out of `body`, or a commit that fails, rolls
    // the store back, drops the cached tables (they reload as the store has
    // them) and is rethrown.
    static void WriteGroup(const std::function<void()>& body);

private:
    static const SingleField* Find(const std::string& table, const std::string& key);
    static std::string Where(const std::string& table, const std::string& key);
};
