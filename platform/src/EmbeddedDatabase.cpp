// The embedded single-player store: the whole tree in memory, written to
// one file after each write (a temporary file renamed over the old one, so a
// kill leaves the old tree or the new one). Clients of the same file in one
// process share one store, and each hears of the others' writes.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "DatabaseBackend.h"
#include "engine/Clock.h"
#include "engine/Log.h"

namespace platform {
namespace {

// One tree and the file behind it, shared by the backends that opened that file. Two locks divide
// the work: `mutex` guards the tree and its saving, observersMutex_ guards the list of watchers. A
// write changes root and calls Save under `mutex`, releases it and only then calls Tell.
class EmbeddedStore {
public:
    explicit EmbeddedStore(std::filesystem::path file) : file_(std::move(file)) { Load(); }

    std::mutex mutex;
    DbJson root = DbJson::object();

    // Ids count up from 1, so 0 stands for no observer and a forgotten id is not given out again.
    std::uint64_t Observe(std::function<void(const std::string&)> fn) {
        std::lock_guard lock(observersMutex_);
        observers_[++nextObserver_] = std::move(fn);
        return nextObserver_;
    }
    void Forget(std::uint64_t id) {
        std::lock_guard lock(observersMutex_);
        observers_.erase(id);
    }
    // Told under the lock, so a client that forgets its observer is never
    // called after it went.
    void Tell(const std::string& path) {
        // The lock is held while the callbacks run and std::mutex is not recursive, so an observer
        // must not call Observe, Forget or Tell from inside its callback.
        std::lock_guard lock(observersMutex_);
        for (auto& [id, fn] : observers_) fn(path);
    }

    // Called with `mutex` held.
    std::string Save() {
        // A store without a file lives in memory alone. An empty text means success, here as in
        // the backend's methods.
        if (file_.empty()) return {};
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        // Beside the real file, so the rename stays within one directory and replaces the old file
        // in one step.
        const std::filesystem::path tmp = file_.string() + ".tmp";
        const std::string text = root.dump();
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return "the store file could not be written: " + tmp.string();
        std::size_t off = 0;
        // write may take only part of the text, so each pass goes on from `off`. A call broken off
        // by a signal is tried again; another failure ends the save with the old file still in
        // place.
        while (off < text.size()) {
            const ssize_t n = ::write(fd, text.data() + off, text.size() - off);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                return "the store file could not be written: " + tmp.string();
            }
            off += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
        std::filesystem::rename(tmp, file_, ec);
        if (ec) return "the store file could not be replaced: " + ec.message();
        return {};
    }

private:
    void Load() {
        std::error_code ec;
        if (file_.empty() || !std::filesystem::exists(file_, ec)) {
            Seed();
            return;
        }
        std::ifstream in(file_, std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        try {
            // A file that can't be read leaves the buffer empty, and parsing empty text throws, so
            // it takes the same way as a damaged one.
            DbJson j = DbJson::parse(buf.str());
            if (!j.is_object()) throw std::runtime_error("not an object");
            root = NormalizeValue(j, std::nullopt);
            if (root.is_null()) root = DbJson::object();
        } catch (const std::exception& e) {
            // A damaged store is kept aside for a look and the game goes on
            // with a fresh one rather than failing every team operation.
            const std::filesystem::path aside = file_.string() + ".broken";
            std::filesystem::rename(file_, aside, ec);
            engine::Log::Error("database store ->" + file_.string() + "<- is damaged (" + e.what() +
                               "); kept as " + aside.filename().string() + ", starting afresh");
            Seed();
        }
    }
    void Seed() {
        // A lone player's store switches teams on.
        root = DbJson::object();
        root["TeamState"] = true;
        // Save wants the mutex held. Seed runs only while the store is being constructed, when no
        // other thread can have it yet.
        std::lock_guard lock(mutex);
        Save();
    }

    std::filesystem::path file_;
    std::mutex observersMutex_;
    std::map<std::uint64_t, std::function<void(const std::string&)>> observers_;
    std::uint64_t nextObserver_ = 0;
};

std::mutex g_storesMutex;
// Weak entries, so the map keeps no store alive: when the last backend of a file goes, its store
// goes too, and the next open reads the file again.
std::map<std::string, std::weak_ptr<EmbeddedStore>> g_stores;

// The map's lock is held while a store is built and loaded, so two threads opening one file can't
// end up with two trees that overwrite each other's saves. A store with no file is not entered, so
// each such call gets a tree of its own.
std::shared_ptr<EmbeddedStore> OpenStore(const std::filesystem::path& file) {
    std::lock_guard lock(g_storesMutex);
    // Different spellings meet in one key: with /data as the working directory, "a/../db.json" and
    // "/data/db.json" both give "/data/db.json". This works on the text of the path; links are not
    // followed.
    const std::string key = file.empty() ? std::string() : std::filesystem::absolute(file).lexically_normal().string();
    if (!key.empty()) {
        if (auto s = g_stores[key].lock()) return s;
    }
    auto s = std::make_shared<EmbeddedStore>(file);
    if (!key.empty()) g_stores[key] = s;
    return s;
}

}  // namespace

// Returns a pointer into the tree, good only while the tree is unchanged, so callers in the
// backend hold the store's mutex. Null means that a step is absent or leads through a plain value;
// an empty path gives the root.
const DbJson* FindNode(const DbJson& root, const DbPath& path) {
    const DbJson* node = &root;
    for (const auto& part : path) {
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

void PlaceNode(DbJson& root, const DbPath& path, const DbJson& value) {
    if (path.empty()) {
        root = value.is_null() ? DbJson::object() : value;
        if (!root.is_object()) root = DbJson::object();  // the root stays a tree
        return;
    }
    if (value.is_null()) {
        // Keeps the ancestors so that parents left empty go too. Removing a/b/c when b holds only
        // c and a only b: the chain is root, a, b; b is empty and is erased from a, then a from
        // the root. The way up stops at the first parent that still has members, and the root
        // itself stays.
        std::vector<DbJson*> chain{&root};
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            DbJson* node = chain.back();
            if (!node->is_object()) return;
            auto it = node->find(path[i]);
            if (it == node->end()) return;
            chain.push_back(&*it);
        }
        if (!chain.back()->is_object()) return;
        chain.back()->erase(path.back());
        for (std::size_t i = chain.size() - 1; i > 0; --i) {
            if (!chain[i]->empty()) break;
            chain[i - 1]->erase(path[i - 1]);
        }
        return;
    }
    DbJson* node = &root;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        // A plain value in the way gives place to an object, and so does the null that operator[]
        // has just made for a new key.
        if (!node->is_object()) *node = DbJson::object();
        node = &(*node)[path[i]];
    }
    if (!node->is_object()) *node = DbJson::object();
    (*node)[path.back()] = value;
}

namespace {

class EmbeddedBackend : public DatabaseBackend {
public:
    explicit EmbeddedBackend(const DatabaseOptions& o)
        : store_(OpenStore(o.storeFile)), clock_(o.embeddedClockMs), cloudKey_(o.cloudKey) {
        // The callback holds `this`, so the destructor must forget it before the object goes.
        // `notify` is looked at on each call and may be set after construction. The client that
        // wrote is told as well.
        observer_ = store_->Observe([this](const std::string& path) {
            if (notify) notify(path);
        });
    }
    ~EmbeddedBackend() override { store_->Forget(observer_); }

    bool Connected() override { return true; }

    std::string Write(const DbPath& path, const DbJson& value, std::int64_t issueMs) override {
        std::string error;
        {
            std::lock_guard lock(store_->mutex);
            PlaceNode(store_->root, path, NormalizeValue(value, ServerTime(issueMs)));
            error = store_->Save();
        }
        // Told after the lock is released, so a callback may read the store. A failed save does
        // not take the change back from memory, so the watchers hear of it either way.
        store_->Tell(JoinPath(path));
        return error;
    }

    std::string Read(const DbPath& path, std::optional<DbJson>& out) override {
        std::lock_guard lock(store_->mutex);
        const DbJson* node = FindNode(store_->root, path);
        // An empty object reads as nothing there, in line with PlaceNode, which removes parents it
        // has emptied.
        if (node && !(node->is_object() && node->empty())) out = *node;
        else out.reset();
        return {};
    }

    std::string ReadText(const DbPath& path, std::string& text) override {
        std::optional<DbJson> v;
        // Read takes the mutex, so it must not be held here.
        Read(path, v);
        text = v ? v->dump() : "null";
        return {};
    }

    std::string Query(const DbPath& path, const DatabaseQuery::Bounds& bounds, DbRows& out) override {
        std::lock_guard lock(store_->mutex);
        const DbJson* node = FindNode(store_->root, path);
        out = node ? RunQueryOn(*node, bounds) : DbRows{};
        return {};
    }

    std::string CompareAndSet(const DbPath& path, const std::string& expected, const DbJson& value,
                              std::int64_t issueMs, bool& swapped, std::string& current) override {
        std::string error;
        {
            std::lock_guard lock(store_->mutex);
            const DbJson* node = FindNode(store_->root, path);
            // The same text ReadText gives, so a caller passes back what it read; "null" as the
            // expected text means write only if nothing is there. Comparing and placing share one
            // lock, so no other write comes between them.
            const std::string now = node && !(node->is_object() && node->empty()) ? node->dump() : "null";
            if (now != expected) {
                swapped = false;
                current = now;
                return {};
            }
            PlaceNode(store_->root, path, NormalizeValue(value, ServerTime(issueMs)));
            error = store_->Save();
            swapped = true;
        }
        store_->Tell(JoinPath(path));
        return error;
    }

    std::string Operate(const std::string& name, const DbJson& args, std::int64_t issueMs, DbJson& answer) override {
        std::string error;
        std::vector<std::string> touched;
        {
            std::lock_guard lock(store_->mutex);
            // On a copy: an operation that fails half-way leaves nothing.
            DbJson root = store_->root;
            answer = IsCloudOperation(name) ? RunCloudOperation(root, name, args, cloudKey_, touched)
                                            : RunTeamOperation(root, name, args, ServerTime(issueMs), touched);
            // No touched path means nothing was written, as after a refusal or a plain read: the
            // copy is dropped, and nothing is saved or told.
            if (touched.empty()) return {};
            store_->root = std::move(root);
            error = store_->Save();
        }
        for (const auto& p : touched) store_->Tell(p);
        return error;
    }

private:
    // A clock from the options wins over the time given with the request.
    std::int64_t ServerTime(std::int64_t issueMs) const { return clock_ ? clock_() : issueMs; }

    std::shared_ptr<EmbeddedStore> store_;
    std::function<std::int64_t()> clock_;
    std::string cloudKey_;
    std::uint64_t observer_ = 0;
};

}  // namespace

std::unique_ptr<DatabaseBackend> MakeEmbeddedBackend(const DatabaseOptions& options, std::string& error) {
    error.clear();
    return std::make_unique<EmbeddedBackend>(options);
}

}  // namespace platform
