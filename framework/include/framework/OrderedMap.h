#pragma once
// A small map that keeps insertion order: a new key is appended, overwriting a
// key keeps its position, keys compare exactly. Record tables, data-table rows
// and config maps use it because their order shows in what is written back.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <class V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;

    V* Find(std::string_view key) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    const V* Find(std::string_view key) const { return const_cast<OrderedMap*>(this)->Find(key); }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    // Sets the value: appended when new, in place when the key exists.
    V& Set(std::string key, V value) {
        if (V* v = Find(key)) {
            *v = std::move(value);
            return *v;
        }
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }
    // Adds a new key; false (and nothing changed) when it exists.
    bool Add(std::string key, V value) {
        if (Contains(key)) return false;
        entries_.emplace_back(std::move(key), std::move(value));
        return true;
    }
    bool Remove(std::string_view key) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }
    void Clear() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        for (auto& e : entries_) out.push_back(e.first);
        return out;
    }

private:
    std::vector<Entry> entries_;
};
