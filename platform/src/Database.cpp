/*
 * Gives callers an asynchronous client for a tree of JSON values kept by an embedded or a Redis
 * back end. References and queries check their input, then post jobs to a shared core. RunOnce,
 * driven by a worker thread or in deterministic mode by Pump, runs the jobs, takes in change
 * notices and reads the windows of affected listeners again. Callbacks therefore come on the
 * thread in RunOnce, except that refused input or a stopped client is answered at once on the
 * caller's. One mutex guards the core's queues and listener table and is not held while jobs or
 * callbacks run.
 */
#include "platform/Database.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "DatabaseBackend.h"
#include "engine/Clock.h"
#include "engine/Log.h"

namespace platform {

// ---- keys and values ---------------------------------------------------------------------

bool IsValidKey(std::string_view part) {
    // An empty part is refused, so a path such as "a//b" is not valid.
    if (part.empty() || part.size() > 768) return false;
    for (unsigned char c : part) {
        if (c < 0x20 || c == 0x7f) return false;
        // A slash inside a key would read as two parts once JoinPath has put the path together.
        if (c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/') return false;
        // Never in UTF-8; the Redis indexes use 0xFF as the end of a range.
        if (c >= 0xf8) return false;
    }
    return true;
}

// Accepts well-formed UTF-8 without control characters; an empty text passes.
bool IsCleanText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        if (c < 0x20 || c == 0x7f) return false;
        if (c < 0x80) len = 1;
        else if (c >= 0xc2 && c <= 0xdf) len = 2;
        else if (c >= 0xe0 && c <= 0xef) len = 3;
        else if (c >= 0xf0 && c <= 0xf4) len = 4;
        else return false;
        if (i + len > text.size()) return false;
        for (std::size_t j = i + 1; j < i + len; ++j)
            if ((static_cast<unsigned char>(text[j]) & 0xc0) != 0x80) return false;
        if (len > 1) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            // Some lead bytes narrow the range of the second byte: C2 80 to C2 9F are control
            // characters, E0 below A0 and F0 below 90 are overlong, ED above 9F is a surrogate,
            // and F4 above 8F lies past 0x10FFFF.
            if ((c == 0xc2 && d < 0xa0) || (c == 0xe0 && d < 0xa0) || (c == 0xed && d > 0x9f) ||
                (c == 0xf0 && d < 0x90) || (c == 0xf4 && d > 0x8f))
                return false;
        }
        i += len;
    }
    return true;
}

DbJson ServerTimestamp() { return DbJson{{".sv", "timestamp"}}; }

// The marker must be the only member. An object with ".sv" and something else is taken as ordinary
// data, and NormalizeValue then throws because of the dot in the name.
bool IsServerTimestamp(const DbJson& v) {
    return v.is_object() && v.size() == 1 && v.contains(".sv") && v[".sv"] == "timestamp";
}

std::string JoinPath(const DbPath& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

// Brings a value into one standard form: nulls vanish, arrays become objects keyed by index, and
// containers left empty become null. So ["a", null, "b"] turns into {"0":"a","2":"b"}, and
// {"x":{}} into null. Without a server time the timestamp marker passes through unchanged. A
// member name that is not a valid key throws invalid_argument.
DbJson NormalizeValue(const DbJson& value, std::optional<std::int64_t> serverTimeMs) {
    if (IsServerTimestamp(value)) return serverTimeMs ? DbJson(*serverTimeMs) : value;
    if (value.is_array()) {
        DbJson obj = DbJson::object();
        for (std::size_t i = 0; i < value.size(); ++i) {
            DbJson child = NormalizeValue(value[i], serverTimeMs);
            if (!child.is_null()) obj[std::to_string(i)] = std::move(child);
        }
        return obj.empty() ? DbJson() : obj;
    }
    if (value.is_object()) {
        DbJson obj = DbJson::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!IsValidKey(it.key())) throw std::invalid_argument("member name ->" + it.key() + "<- is not a valid key");
            DbJson child = NormalizeValue(it.value(), serverTimeMs);
            if (!child.is_null()) obj[it.key()] = std::move(child);
        }
        return obj.empty() ? DbJson() : obj;
    }
    if (value.is_binary() || value.is_discarded()) return DbJson();
    return value;
}

namespace {
// Orders the kinds of value before the values themselves. false and true have ranks of their own,
// so CompareDbValues needs no step for booleans.
int Rank(const DbJson& v) {
    if (v.is_null()) return 0;
    if (v.is_boolean()) return v.get<bool>() ? 2 : 1;
    if (v.is_number()) return 3;
    if (v.is_string()) return 4;
    return 5;
}
}  // namespace

int CompareDbValues(const DbJson& a, const DbJson& b) {
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 3) {
        const double x = a.get<double>(), y = b.get<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 4) {
        // Texts are ordered by their bytes, not by the rules of a language.
        const int c = a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Left here are two nulls, two equal booleans or two containers; they tie, and the stable sort
    // in RunQueryOn then keeps their key order.
    return 0;
}

// Orders the children of one node, drops those outside start and end, both of which are inclusive,
// and then cuts to the first or last rows. A node that is not an object gives no rows.
DbRows RunQueryOn(const DbJson& node, const DatabaseQuery::Bounds& bounds) {
    DbRows rows;
    if (!node.is_object()) return rows;
    static const DbJson kMissing;
    struct Row {
        const std::string* key;
        const DbJson* value;
        const DbJson* order;
    };
    std::vector<DbJson> keys;  // keys as values, for ordering by key
    std::vector<Row> all;
    all.reserve(node.size());
    // The rows point into this vector, so the room is reserved up front; growing it later would
    // leave those pointers dangling.
    if (bounds.order == DatabaseQuery::Order::Key) keys.reserve(node.size());
    for (auto it = node.begin(); it != node.end(); ++it) {
        // A child that lacks the ordering field, or is no object, is ordered as null and so comes
        // before the others.
        const DbJson* order = &kMissing;
        if (bounds.order == DatabaseQuery::Order::Key) {
            keys.emplace_back(it.key());
            order = &keys.back();
        } else if (it.value().is_object()) {
            auto c = it.value().find(bounds.child);
            if (c != it.value().end()) order = &*c;
        }
        all.push_back({&it.key(), &it.value(), order});
    }
    // Children come in key order already; a stable sort keeps key order for ties.
    if (bounds.order == DatabaseQuery::Order::Child)
        std::stable_sort(all.begin(), all.end(),
                         [](const Row& a, const Row& b) { return CompareDbValues(*a.order, *b.order) < 0; });
    std::vector<const Row*> kept;
    kept.reserve(all.size());
    for (const auto& r : all) {
        if (bounds.start && CompareDbValues(*r.order, *bounds.start) < 0) continue;
        if (bounds.end && CompareDbValues(*r.order, *bounds.end) > 0) continue;
        kept.push_back(&r);
    }
    std::size_t from = 0, to = kept.size();
    // Zero means no limit. With five rows kept, first = 2 leaves rows 0 and 1, while last = 2
    // moves from to 3 and leaves rows 3 and 4, still in ascending order.
    if (bounds.first && to > bounds.first) to = bounds.first;
    if (bounds.last && to - from > bounds.last) from = to - bounds.last;
    for (std::size_t i = from; i < to; ++i) rows.emplace_back(*kept[i]->key, *kept[i]->value);
    return rows;
}

// ---- snapshots ----------------------------------------------------------------------------

DataSnapshot::DataSnapshot(std::string key, std::optional<DbJson> value) : key_(std::move(key)) {
    // Null and no value are the same thing here: in both cases the snapshot does not exist.
    if (value && !value->is_null()) {
        exists_ = true;
        value_ = std::move(*value);
    }
}

// The rows are kept as a list beside the object, because the object sorts its members by key and
// would lose the order of the query. Children reads the list.
DataSnapshot::DataSnapshot(std::string key, std::vector<std::pair<std::string, DbJson>> ordered)
    : key_(std::move(key)), ordered_(std::move(ordered)), isQuery_(true) {
    exists_ = !ordered_.empty();
    if (exists_) {
        value_ = DbJson::object();
        for (const auto& [k, v] : ordered_) value_[k] = v;
    }
}

std::string DataSnapshot::GetRawJsonValue() const { return exists_ ? value_.dump() : std::string(); }

// Strings come out without quotes and booleans as "True" or "False"; other values are JSON text,
// and a missing value is empty.
std::string DataSnapshot::ValueText() const {
    if (!exists_) return {};
    if (value_.is_string()) return value_.get<std::string>();
    if (value_.is_boolean()) return value_.get<bool>() ? "True" : "False";
    return value_.dump();
}

std::vector<DataSnapshot> DataSnapshot::Children() const {
    std::vector<DataSnapshot> out;
    if (isQuery_) {
        for (const auto& [k, v] : ordered_) out.emplace_back(k, std::optional<DbJson>(v));
    } else if (value_.is_object()) {
        for (auto it = value_.begin(); it != value_.end(); ++it)
            out.emplace_back(it.key(), std::optional<DbJson>(it.value()));
    }
    return out;
}

std::size_t DataSnapshot::ChildrenCount() const {
    return isQuery_ ? ordered_.size() : (value_.is_object() ? value_.size() : 0);
}

// The key is one member name and is not split at slashes. A missing child gives a snapshot that
// does not exist, so calls can be chained without a check between them.
DataSnapshot DataSnapshot::Child(const std::string& key) const {
    if (value_.is_object()) {
        auto it = value_.find(key);
        if (it != value_.end()) return DataSnapshot(key, std::optional<DbJson>(*it));
    }
    return DataSnapshot(key, std::nullopt);
}

const char* DependencyStatusName(DependencyStatus s) {
    return s == DependencyStatus::Available ? "Available" : "UnavailableOther";
}

// ---- push keys ------------------------------------------------------------------------------

namespace {
// The 64 characters stand in ascending ASCII order, so comparing two keys as text compares the
// numbers they encode.
constexpr char kPushChars[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
}

PushKeyGenerator::PushKeyGenerator() {
    std::random_device rd;
    state_ = (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ 0x9e3779b97f4a7c15ull;
}

std::string PushKeyGenerator::Next() {
    using namespace std::chrono;
    return Next(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Changes the generator's state without a lock of its own; Push calls it under keysMutex.
std::string PushKeyGenerator::Next(std::int64_t nowMs) {
    // A clock that steps back would make keys out of order: hold the last time.
    if (nowMs < lastMs_) nowMs = lastMs_;
    const bool same = nowMs == lastMs_;
    lastMs_ = nowMs;
    // Eight characters of time come first, most significant in front, then twelve random ones. The
    // fixed width is what makes a later time sort after an earlier one.
    std::string key(20, '-');
    std::int64_t t = nowMs;
    for (int i = 7; i >= 0; --i) {
        // Base 64 from the right: for t = 65 the last character is kPushChars[1], '0', then t
        // becomes 1 and the one before it is '0' as well; the other six are '-'.
        key[i] = kPushChars[t % 64];
        t /= 64;
    }
    if (!same) {
        for (int& r : lastRandom_) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            r = static_cast<int>(state_ % 64);
        }
    } else {
        // Same millisecond: one more than the last, so keys stay in order.
        int i = 11;
        // A digit of 63 is full, so it goes to 0 and the carry moves left: a tail of 4, 63 becomes
        // 5, 0.
        for (; i >= 0 && lastRandom_[i] == 63; --i) lastRandom_[i] = 0;
        if (i >= 0) ++lastRandom_[i];
    }
    for (int i = 0; i < 12; ++i) key[8 + i] = kPushChars[lastRandom_[i]];
    return key;
}

// ---- the client's core --------------------------------------------------------------------------

struct ListenerState {
    std::uint64_t id = 0;
    DbPath path;
    DatabaseQuery::Bounds bounds;
    ChildListener callbacks;
    std::vector<std::pair<std::string, std::string>> known;  // the window as last reported
    // True from the start, so the first refresh reads the window and reports the rows in it as
    // added.
    bool dirty = true;
    bool started = false;
    // Atomic because RemoveListener may set it from another thread while a report checks it
    // between rows.
    std::atomic<bool> removed{false};
    // Held while this listener's callbacks run, which lets RemoveListener wait for them to finish.
    std::mutex callMutex;
};

// Owns the back end, the queued jobs and the listeners. RunOnce must not run on two threads at a
// time; other threads hand it work through Post, AddListener and Notified, which then wake it
// through a pipe.
class DatabaseCore : public std::enable_shared_from_this<DatabaseCore> {
public:
    DatabaseOptions options;
    std::unique_ptr<DatabaseBackend> backend;
    std::string backendError;
    std::mutex keysMutex;
    PushKeyGenerator keys;
    std::atomic<bool> stopped{false};
    std::atomic<bool> connected{false};
    // Held by other threads than the worker to look at the back end, and by
    // the worker to replace it (the one writer).
    mutable std::mutex backendMutex;

    explicit DatabaseCore(DatabaseOptions o) : options(std::move(o)) {
        // A byte written to this pipe ends the wait in WaitForEvents. If the pipe cannot be made,
        // both ends stay -1, which poll ignores, and that wait ends by its timeout or by a
        // descriptor of the back end.
        if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    }
    ~DatabaseCore() {
        Stop();
        if (wake_[0] >= 0) ::close(wake_[0]);
        if (wake_[1] >= 0) ::close(wake_[1]);
    }

    void Start() {
        // An empty address chooses the embedded store. If no back end can be made the core still
        // runs, jobs get a null pointer and answer with an error, and CheckDependencies logs
        // backendError.
        backend = options.address.empty() ? MakeEmbeddedBackend(options, backendError)
                                          : MakeRedisBackend(options, backendError);
        if (backend) {
            backend->notify = [this](const std::string& path) { Notified(path); };
            connected = backend->Connected();
        }
        if (!options.deterministic) {
            // The thread keeps the core alive: a quit that stops waiting for
            // it leaves it to end on its own.
            worker_ = std::thread([self = shared_from_this()] {
                self->Loop();
                // loopDone_ changes under the mutex that Stop waits with, so Stop cannot miss the
                // notification between its check and its wait.
                std::lock_guard lock(self->loopMutex_);
                self->loopDone_ = true;
                self->loopEnded_.notify_all();
            });
        }
    }

    void Stop() {
        // The exchange lets only the first caller wake the worker and interrupt the back end; a
        // later call, such as the destructor's after Shutdown, skips this step.
        if (!stopped.exchange(true)) {
            Wake();
            std::lock_guard lock(backendMutex);
            if (backend) backend->Interrupt();
        }
        if (worker_.joinable()) {
            // Stop can be reached from a callback on the worker itself, for instance one that
            // drops the last client, and a thread cannot join itself.
            if (worker_.get_id() == std::this_thread::get_id()) {
                worker_.detach();
            } else {
                // Quitting waits a second at most, whatever the server does.
                std::unique_lock lock(loopMutex_);
                const bool ended = loopEnded_.wait_for(lock, std::chrono::seconds(1), [this] { return loopDone_; });
                lock.unlock();
                if (ended) worker_.join();
                else worker_.detach();
            }
        }
        // Work never run is dropped: its callers may be gone.
        std::lock_guard lock(mutex_);
        jobs_.clear();
    }

    // Queues work for the worker; with the client stopped the work runs at
    // once without a back end, so callers are still answered (with an error).
    void Post(std::function<void(DatabaseBackend*)> job) {
        if (stopped) {
            job(nullptr);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        Wake();
    }

    std::uint64_t AddListener(DbPath path, DatabaseQuery::Bounds bounds, ChildListener cb) {
        auto l = std::make_shared<ListenerState>();
        l->path = std::move(path);
        l->bounds = std::move(bounds);
        l->callbacks = std::move(cb);
        {
            std::lock_guard lock(mutex_);
            l->id = ++nextListener_;
            listeners_[l->id] = l;
            // The path is only noted here; the next RunOnce passes it to the back end's Watch.
            watchPending_.push_back(l->path);
        }
        Wake();
        return l->id;
    }

    void RemoveListener(std::uint64_t id) {
        std::shared_ptr<ListenerState> l;
        {
            std::lock_guard lock(mutex_);
            auto it = listeners_.find(id);
            if (it == listeners_.end()) return;
            l = it->second;
            listeners_.erase(it);
        }
        // Set before the wait below, so a report under way stops at its next row instead of
        // running to its end.
        l->removed = true;
        // Waits for a report of it that runs now, unless this is that report.
        if (runningThread_.load() != std::this_thread::get_id()) std::lock_guard wait(l->callMutex);
    }

    void Notified(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            changed_.push_back(path);
        }
        Wake();
    }

    std::size_t RunOnce(int waitMs) {
        // Lets RemoveListener tell a call made inside a job or callback from one on another
        // thread; waiting for callMutex in the first case could deadlock.
        runningThread_ = std::this_thread::get_id();
        std::size_t done = 0;
        std::deque<std::function<void(DatabaseBackend*)>> jobs;
        std::vector<DbPath> watch;
        {
            std::lock_guard lock(mutex_);
            // Taken out in one go, so the jobs run without the lock and may post more; those wait
            // for the next round.
            jobs.swap(jobs_);
            watch.swap(watchPending_);
        }
        if (backend) {
            // Paths are watched before this round's jobs run, so the back end knows of a new
            // listener before those jobs write.
            for (const auto& p : watch) backend->Watch(p);
            if (backend->Maintain()) MarkAllDirty();
            if (options.embeddedWithoutLogin && backend->NeedsLogin()) FallBackToEmbedded();
        }
        for (auto& job : jobs) {
            if (stopped) break;
            job(backend.get());
            ++done;
        }
        if (backend) {
            // Waits only if this round ran no job and nothing is queued. Otherwise old wake bytes
            // are just cleared, so that a later poll does not return for nothing.
            if (done == 0 && waitMs > 0 && !AnyPending()) WaitForEvents(waitMs);
            else DrainWake();
            if (options.deterministic) backend->CatchUp();
            // Comes before RefreshListeners, so changes noted while draining are reported in this
            // same round.
            backend->DrainEvents();
            connected = backend->Connected();
        }
        // Jobs run and reports made are added up, which tells a caller of Pump whether the round
        // did anything.
        done += RefreshListeners();
        runningThread_ = std::thread::id();
        return done;
    }

private:
    void FallBackToEmbedded() {
        engine::Log::Warning("database: without a login for " + options.address + " the teams run on the embedded store");
        std::string error;
        auto local = MakeEmbeddedBackend(options, error);
        // When no embedded store can be made, the present back end stays in use.
        if (!local) {
            engine::Log::Error("database client: " + error);
            return;
        }
        local->notify = [this](const std::string& path) { Notified(path); };
        {
            std::lock_guard lock(backendMutex);
            retired_ = std::move(backend);
            backend = std::move(local);
        }
        connected = backend->Connected();
        // The known windows came from the other store, so each is read again and only the
        // differences are reported.
        MarkAllDirty();
    }

    bool AnyPending() {
        std::lock_guard lock(mutex_);
        return !jobs_.empty() || !changed_.empty() || !watchPending_.empty();
    }

    void Wake() {
        if (wake_[1] >= 0) {
            const char c = 1;
            [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
        }
    }
    void DrainWake() {
        pollfd p{wake_[0], POLLIN, 0};
        char buf[256];
        // Asking poll with a timeout of 0 first keeps read from blocking on an empty pipe.
        while (wake_[0] >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            if (::read(wake_[0], buf, sizeof buf) <= 0) break;
        }
    }
    void WaitForEvents(int waitMs) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
        if (backend)
            for (int fd : backend->EventFds()) fds.push_back({fd, POLLIN, 0});
        // The back end can ask for an earlier round: with waitMs at 1000 and an answer of 200 the
        // poll lasts at most 200 ms. A negative answer leaves the wait as it is.
        const int maintain = backend ? backend->NextMaintainMs() : -1;
        if (maintain >= 0 && maintain < waitMs) waitMs = maintain;
        ::poll(fds.data(), static_cast<nfds_t>(fds.size()), waitMs);
        DrainWake();
    }

    void Loop() {
        while (!stopped) RunOnce(1000);
    }

    void MarkAllDirty() {
        std::lock_guard lock(mutex_);
        for (auto& [id, l] : listeners_) l->dirty = true;
    }

    // A change concerns a listener if it lies at, above or below the listener's path. "teams/1" is
    // related to "teams" and to "teams/1/name" but not to "teams/10", because a slash must follow
    // the shared part. The empty path is the root and is related to everything.
    static bool Related(const std::string& a, const std::string& b) {
        auto under = [](const std::string& x, const std::string& y) {  // x at or below y
            return y.empty() || x == y || (x.size() > y.size() && x.compare(0, y.size(), y) == 0 && x[y.size()] == '/');
        };
        return under(a, b) || under(b, a);
    }

    // Reads each dirty window again and reports how it differs from the last one. If a and b were
    // known and the window now holds b with a new value and c, b is reported as changed and c as
    // added. That a has left is not reported, and a row that returns later counts as added again.
    std::size_t RefreshListeners() {
        std::vector<std::shared_ptr<ListenerState>> todo;
        {
            std::lock_guard lock(mutex_);
            std::vector<std::string> changed;
            changed.swap(changed_);
            for (auto& [id, l] : listeners_) {
                const std::string lp = JoinPath(l->path);
                for (const auto& c : changed)
                    if (Related(c, lp)) l->dirty = true;
                // The copied shared_ptr keeps the listener alive if it is removed while the
                // reports run.
                if (l->dirty) todo.push_back(l);
            }
        }
        std::size_t reports = 0;
        for (auto& l : todo) {
            if (l->removed || !backend) continue;
            DbRows rows;
            std::string err;
            try {
                err = backend->Query(l->path, l->bounds, rows);
            } catch (const std::exception& e) {
                // Nothing a server answers may end the game.
                err = std::string("the window could not be read: ") + e.what();
                engine::Log::Warning("database: " + err);
            }
            if (!err.empty()) {
                // Lost connection: the window is read again once it is back.
                if (!backend->Connected()) continue;
                // Cleared along with the report, so the same error does not come again each round;
                // the next related change makes the window be tried again.
                l->dirty = false;
                std::lock_guard call(l->callMutex);
                if (!l->removed && l->callbacks.error) l->callbacks.error(err);
                ++reports;
                continue;
            }
            l->dirty = false;
            std::vector<std::pair<std::string, std::string>> now;
            now.reserve(rows.size());
            // Rows are compared as JSON text, so a difference at any depth counts as a change.
            for (const auto& [k, v] : rows) now.emplace_back(k, v.dump());
            std::map<std::string, std::string> before(l->known.begin(), l->known.end());
            l->known = now;
            std::lock_guard call(l->callMutex);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (l->removed) break;
                auto it = before.find(now[i].first);
                DataSnapshot snap(rows[i].first, std::optional<DbJson>(rows[i].second));
                if (it == before.end()) {
                    if (l->callbacks.added) l->callbacks.added(snap);
                    ++reports;
                } else if (it->second != now[i].second) {
                    if (l->callbacks.changed) l->callbacks.changed(snap);
                    ++reports;
                }
            }
        }
        return reports;
    }

    int wake_[2] = {-1, -1};
    std::thread worker_;
    // The back end a fall-back replaced, kept until the core goes.
    std::unique_ptr<DatabaseBackend> retired_;
    std::mutex loopMutex_;
    std::condition_variable loopEnded_;
    bool loopDone_ = false;
    // Between rounds this holds the default id, which matches no running thread, so RemoveListener
    // then takes callMutex.
    std::atomic<std::thread::id> runningThread_{};
    std::mutex mutex_;
    std::deque<std::function<void(DatabaseBackend*)>> jobs_;
    std::vector<std::string> changed_;
    std::vector<DbPath> watchPending_;
    std::map<std::uint64_t, std::shared_ptr<ListenerState>> listeners_;
    std::uint64_t nextListener_ = 0;
};

// ---- the client ---------------------------------------------------------------------------------

std::shared_ptr<DatabaseClient> DatabaseClient::Create(DatabaseOptions options) {
    auto core = std::make_shared<DatabaseCore>(std::move(options));
    // A separate step after construction, because Start calls shared_from_this, which needs a
    // shared_ptr that already owns the core.
    core->Start();
    return std::shared_ptr<DatabaseClient>(new DatabaseClient(core));
}

DatabaseClient::~DatabaseClient() { Shutdown(); }

void DatabaseClient::Shutdown() {
    if (core_) core_->Stop();
}

void DatabaseClient::CheckDependencies(std::function<void(DependencyStatus)> done) {
    // Held weakly, since the core owns the queue this job sits in and a strong reference would
    // make a cycle.
    std::weak_ptr<DatabaseCore> weak = core_;
    core_->Post([done = std::move(done), weak](DatabaseBackend* b) {
        auto core = weak.lock();
        if (!b && core && !core->backendError.empty())
            engine::Log::Error("database client: " + core->backendError);
        if (done) done(b ? DependencyStatus::Available : DependencyStatus::UnavailableOther);
    });
}

DatabaseReference DatabaseClient::Root() {
    DatabaseReference r;
    r.core_ = core_;
    r.valid_ = true;
    return r;
}

bool DatabaseClient::IsConnected() const {
    if (!core_ || core_->stopped) return false;
    std::lock_guard lock(core_->backendMutex);
    // connected is the state as of the last round, not a fresh question to the server.
    return core_->backend && core_->connected;
}

bool DatabaseClient::IsRedis() const {
    if (!core_) return false;
    std::lock_guard lock(core_->backendMutex);
    return core_->backend && core_->backend->IsRedis();
}

std::size_t DatabaseClient::Pump(int waitMs) {
    // Does nothing when a worker thread drives the core, which keeps RunOnce on a single thread.
    if (!core_ || !core_->options.deterministic || core_->stopped) return 0;
    return core_->RunOnce(waitMs);
}

void ListenerRegistration::Remove() {
    // The registration does not keep the core alive; once the core is gone there is nothing to
    // remove. Listener ids start at 1, so the 0 set below matches none and a second Remove has no
    // effect.
    if (auto core = core_.lock()) core->RemoveListener(id_);
    id_ = 0;
}

// ---- queries and references -----------------------------------------------------------------------

namespace {

constexpr int kTransactionTries = 25;

std::int64_t IssueTime() { return engine::Clock::NowMillis(); }

void Answer(const DbDone& done, DbResult r) {
    if (done) done(r);
}

DbResult Failure(std::string why) {
    DbResult r;
    r.error = std::move(why);
    return r;
}

}  // namespace

std::string DatabaseQuery::Path() const { return JoinPath(parts_); }

DatabaseQuery DatabaseQuery::OrderByChild(const std::string& child) const {
    // Each of these builders changes a copy, so a query can be kept and extended in several ways
    // without the original changing.
    DatabaseQuery q = *this;
    q.bounds_.order = Order::Child;
    q.bounds_.child = child;
    if (!IsValidKey(child)) {
        // The fault is only stored here, as there is no callback yet; GetValue and
        // AddChildListener report it.
        q.valid_ = false;
        q.invalidWhy_ = "order by ->" + child + "<-: not a valid key";
    }
    return q;
}
DatabaseQuery DatabaseQuery::OrderByKey() const {
    DatabaseQuery q = *this;
    q.bounds_.order = Order::Key;
    q.bounds_.child.clear();
    return q;
}
DatabaseQuery DatabaseQuery::LimitToFirst(std::uint32_t n) const {
    DatabaseQuery q = *this;
    q.bounds_.first = n;
    // The two limits exclude each other, and the later call wins.
    q.bounds_.last = 0;
    return q;
}
DatabaseQuery DatabaseQuery::LimitToLast(std::uint32_t n) const {
    DatabaseQuery q = *this;
    q.bounds_.last = n;
    q.bounds_.first = 0;
    return q;
}
DatabaseQuery DatabaseQuery::StartAt(DbJson value) const {
    DatabaseQuery q = *this;
    q.bounds_.start = std::move(value);
    return q;
}
DatabaseQuery DatabaseQuery::EndAt(DbJson value) const {
    DatabaseQuery q = *this;
    q.bounds_.end = std::move(value);
    return q;
}

void DatabaseQuery::GetValue(DbDone done) const {
    if (!core_) return Answer(done, Failure("no database client"));
    if (!valid_) return Answer(done, Failure(invalidWhy_));
    // Key order without limits or bounds asks for the plain value at the path, so it is read
    // whole. A query result consists of rows and could not show a plain string or number.
    const bool whole = bounds_.order == Order::Key && !bounds_.first && !bounds_.last && !bounds_.start && !bounds_.end;
    const std::string key = parts_.empty() ? std::string() : parts_.back();
    core_->Post([path = parts_, bounds = bounds_, whole, key, done = std::move(done)](DatabaseBackend* b) {
        if (!b) return Answer(done, Failure("the database client is not running"));
        DbResult r;
        std::string err;
        try {
            if (whole) {
                std::optional<DbJson> v;
                err = b->Read(path, v);
                if (err.empty()) r.snapshot = DataSnapshot(key, std::move(v));
            } else {
                DbRows rows;
                err = b->Query(path, bounds, rows);
                if (err.empty()) r.snapshot = DataSnapshot(key, std::move(rows));
            }
        } catch (const std::exception& e) {
            err = e.what();
        }
        r.ok = err.empty();
        r.error = err;
        Answer(done, std::move(r));
    });
}

ListenerRegistration DatabaseQuery::AddChildListener(ChildListener listener) const {
    if (!core_) return {};
    if (!valid_) {
        // Posted rather than called directly, so with a running client the error arrives from the
        // core's round, as other reports do.
        if (listener.error) core_->Post([cb = listener.error, why = invalidWhy_](DatabaseBackend*) { cb(why); });
        return {};
    }
    return ListenerRegistration(core_, core_->AddListener(parts_, bounds_, std::move(listener)));
}

DatabaseReference DatabaseReference::Child(const std::string& path) const {
    DatabaseReference r = *this;
    // Ordering and limits belong to the query on the parent, so the child starts without them.
    r.bounds_ = {};
    std::size_t from = 0;
    // The comparison includes the end, so a trailing slash gives an empty last part: "a/b/" yields
    // "a", "b" and "", and the reference becomes invalid. An empty path does so too. The first bad
    // part is the one named in the error.
    while (from <= path.size()) {
        const std::size_t slash = path.find('/', from);
        const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (!IsValidKey(part) && r.valid_) {
            r.valid_ = false;
            r.invalidWhy_ = "path part ->" + part + "<- is not a valid key";
        }
        r.parts_.push_back(part);
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return r;
}

// Only makes a new name; nothing is stored until a value is written to the returned reference.
DatabaseReference DatabaseReference::Push() const {
    if (!core_) return *this;
    std::string key;
    {
        std::lock_guard lock(core_->keysMutex);
        key = core_->keys.Next();
    }
    return Child(key);
}

std::string DatabaseReference::Key() const { return parts_.empty() ? std::string() : parts_.back(); }

void DatabaseReference::SetRawJsonValue(const std::string& jsonText, DbDone done) const {
    DbJson value;
    try {
        value = DbJson::parse(jsonText);
    } catch (const std::exception& e) {
        return Answer(done, Failure(std::string("the text is not JSON: ") + e.what()));
    }
    SetValue(std::move(value), std::move(done));
}

void DatabaseReference::SetValue(DbJson value, DbDone done) const {
    if (!core_) return Answer(done, Failure("no database client"));
    if (!valid_) return Answer(done, Failure(invalidWhy_));
    DbJson normal;
    try {
        // No server time is given, so a timestamp marker stays in the value and goes to the back
        // end together with the issue time.
        normal = NormalizeValue(value, std::nullopt);
        (void)normal.dump();  // texts must be UTF-8
    } catch (const std::exception& e) {
        return Answer(done, Failure(e.what()));
    }
    // Taken when the caller asks, not when the job runs, so time spent in the queue does not shift
    // it.
    const std::int64_t issued = IssueTime();
    std::weak_ptr<DatabaseCore> weak = core_;
    core_->Post([path = parts_, normal = std::move(normal), issued, done = std::move(done)](DatabaseBackend* b) {
        if (!b) return Answer(done, Failure("the database client is not running"));
        DbResult r;
        try {
            r.error = b->Write(path, normal, issued);
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        r.ok = r.error.empty();
        // Our own writes reach our listeners at once, whatever the server's
        // reports do.
        if (r.ok && b->notify) b->notify(JoinPath(path));
        Answer(done, std::move(r));
    });
}

// Null stands for no value, so removing a node is a write of null.
void DatabaseReference::RemoveValue(DbDone done) const { SetValue(DbJson(), std::move(done)); }

// Reads the value as text, lets the handler change a parsed copy and stores the result only if the
// text is still what was read. If it is not, the handler runs again on the current text, up to
// kTransactionTries times, so it must bear being called repeatedly and should not have lasting
// side effects. An error or an abort ends the loop early.
void DatabaseReference::RunTransaction(std::function<TransactionOutcome(MutableData&)> handler,
                                       std::function<void(const TransactionResult&)> done) const {
    auto finish = [done](TransactionResult r) {
        if (done) done(r);
    };
    if (!core_) {
        TransactionResult r;
        r.error = "no database client";
        return finish(r);
    }
    if (!valid_) {
        TransactionResult r;
        r.error = invalidWhy_;
        return finish(r);
    }
    const std::int64_t issued = IssueTime();
    const std::string key = Key();
    core_->Post([path = parts_, handler = std::move(handler), finish, issued, key](DatabaseBackend* b) {
        TransactionResult r;
        if (!b) {
            r.error = "the database client is not running";
            return finish(r);
        }
        try {
            std::string text;
            r.error = b->ReadText(path, text);
            for (int attempt = 0; r.error.empty() && attempt < kTransactionTries; ++attempt) {
                MutableData data{DbJson::parse(text)};
                if (!handler || handler(data) == TransactionOutcome::Abort) {
                    // Parsed anew from the text, so an abort returns the value as read, without
                    // what the handler did to its copy.
                    r.snapshot = DataSnapshot(key, std::optional<DbJson>(DbJson::parse(text)));
                    return finish(r);
                }
                DbJson normal = NormalizeValue(data.value, std::nullopt);
                bool swapped = false;
                std::string current;
                r.error = b->CompareAndSet(path, text, normal, issued, swapped, current);
                if (!r.error.empty()) break;
                if (swapped) {
                    std::optional<DbJson> after;
                    // Read back rather than taken from normal, which may still hold a timestamp
                    // marker.
                    b->Read(path, after);
                    r.ok = r.committed = true;
                    r.snapshot = DataSnapshot(key, std::move(after));
                    if (b->notify) b->notify(JoinPath(path));
                    return finish(r);
                }
                // The next try starts from the text the comparison returned, which saves another
                // read.
                text = current;
            }
            if (r.error.empty()) r.error = "the value kept changing: gave up after " + std::to_string(kTransactionTries) + " tries";
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        finish(r);
    });
}

void DatabaseReference::RunOperation(const std::string& name, DbJson args,
                                     std::function<void(const DbOperationResult&)> done) const {
    auto finish = [done](DbOperationResult r) {
        if (done) done(r);
    };
    DbOperationResult r;
    if (!core_) {
        r.error = "no database client";
        return finish(r);
    }
    try {
        (void)args.dump();  // texts must be UTF-8
    } catch (const std::exception& e) {
        r.error = e.what();
        return finish(r);
    }
    const std::int64_t issued = IssueTime();
    core_->Post([name, args = std::move(args), issued, finish](DatabaseBackend* b) {
        DbOperationResult r;
        if (!b) {
            r.error = "the database client is not running";
            return finish(r);
        }
        try {
            DbJson answer;
            r.error = b->Operate(name, args, issued, answer);
            if (r.error.empty()) {
                r.answer = std::move(answer);
                // Tells two failures apart: error means the operation could not be carried out,
                // refused that it answered without a true "ok". The answer
                // {"ok":false,"why":"full"} gives refused = "full", and without a reason it is
                // "refused". An "ok" that is not a boolean throws and ends up in error.
                r.ok = r.answer.is_object() && r.answer.value("ok", false);
                if (!r.ok) r.refused = r.answer.is_object() ? r.answer.value("why", std::string("refused")) : "refused";
            }
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        // What the operation wrote reaches our own listeners at once.
        if (r.error.empty() && b->notify) b->notify("");
        finish(r);
    });
}

}  // namespace platform
