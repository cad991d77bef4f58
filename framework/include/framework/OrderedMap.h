#pragma once
// A small map that keeps insertion order: a new key is appended, overwriting a
// key keeps its position, keys compare exactly. Record tables, data-table rows
// and config maps use it because their order shows in what is written back.
//
// Small maps are searched in order; past kIndexFrom entries a hash index of
// the positions is kept as well, so a player's table of thousands of keys is
// read, filled and parsed in time linear in its size.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

template <class V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;
    static constexpr std::size_t kIndexFrom = 32;

    V* Find(std::string_view key) {
        const std::size_t i = Position(key);
        return i == npos ? nullptr : &entries_[i].second;
    }
    const V* Find(std::string_view key) const { return const_cast<OrderedMap*>(this)->Find(key); }
    bool Contains(std::string_view key) const { return Position(key) != npos; }
    // Where the key stands in table order; npos when absent.
    std::size_t Position(std::string_view key) const {
        if (!index_.empty()) {
            auto it = index_.find(key);
            return it == index_.end() ? npos : it->second;
        }
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key) return i;
        return npos;
    }

    // Sets the value: appended when new, in place when the key exists.
    V& Set(std::string key, V value) {
        if (V* v = Find(key)) {
            *v = std::move(value);
            return *v;
        }
        return Append(std::move(key), std::move(value));
    }
    // Adds a new key; false (and nothing changed) when it exists.
    bool Add(std::string key, V value) {
        if (Contains(key)) return false;
        Append(std::move(key), std::move(value));
        return true;
    }
    bool Remove(std::string_view key) {
        const std::size_t i = Position(key);
        if (i == npos) return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        index_.clear();
        if (entries_.size() >= kIndexFrom) Reindex();
        return true;
    }
    void Clear() {
        entries_.clear();
        index_.clear();
    }
    void Reserve(std::size_t n) { entries_.reserve(n); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Values may be changed through these; keys must not be.
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }
    Entry& operator[](std::size_t i) { return entries_[i]; }

    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        out.reserve(entries_.size());
        for (auto& e : entries_) out.push_back(e.first);
        return out;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    // The key must be new.
    V& Append(std::string key, V value) {
        entries_.emplace_back(std::move(key), std::move(value));
        if (!index_.empty()) index_.emplace(entries_.back().first, entries_.size() - 1);
        else if (entries_.size() >= kIndexFrom) Reindex();
        return entries_.back().second;
    }
    void Reindex() {
        index_.reserve(entries_.size() * 2);
        for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};
