/*
 * Keeps the application-wide hub: one lasting object turns the engine's frame, pause, focus and
 * quit calls into callback lists that other code adds to. Shared state is reached through the
 * current runtime, so a runtime must exist before the static accessors are used. Init() makes the
 * object and runs the launch steps, which start the memory step, the timer and the log before the
 * retention events are worked out. Beside the hub stand the one-at-a-time load of the story
 * bundle, the gzip and Base64 packing of text, the emptying of caches and the registration of
 * component types.
 */
#include "framework/ApplicationManager.h"

#include <atomic>
#include <stdexcept>

#include <zlib.h>

#include "engine/Clock.h"
#include "engine/Bundle.h"
#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/Common.h"
#include "framework/CountDownTimerManager.h"
#include "framework/DataTable.h"
#include "framework/DebugHelper.h"
#include "framework/DragAcceptor.h"
#include "framework/FrameworkServices.h"
#include "framework/GlobalEvent.h"
#include "framework/LanguageManager.h"
#include "framework/Log.h"
#include "framework/LongPressAcceptor.h"
#include "framework/MemoryManager.h"
#include "engine/Input.h"
#include "framework/RecordManager.h"
#include "framework/Singleton.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"

namespace {

// Values behind the hub's static accessors. They are fetched through the runtime, unlike the app
// mode, which is a global atomic so that other threads can read it.
struct HubState {
    explicit HubState(engine::Runtime&) {}
    std::string sceneName = ApplicationManager::MainScene;
    std::int32_t iNowMapID = 0;
    std::shared_ptr<AssetBundle> plotResource;
    // True once a load attempt has ended, with or without a bundle; plotResource tells which of
    // the two it was.
    bool plotResFlag = false;
    // Set from the start of an attempt until its routine ends, to hold off a second load.
    bool loadRunning = false;
    engine::Ref<ApplicationManager> instance;
    ApplicationVoidCallback onQuit, onFrame, onLateFrame, onFixedStep;
    ApplicationBoolCallback onPause, onFocus;
};

HubState& Hub() { return engine::Runtime::Get().Service<HubState>(); }

// Read from any thread (DebugHelper); back to Release when the runtime goes.
std::atomic<AppMode> g_appMode{AppMode::Release};
// True while a teardown action is waiting, so repeated calls of SetAppMode add just one. It is a
// plain bool, so SetAppMode must not run on two threads at once.
bool g_appModeTeardown = false;

}  // namespace

// ---- statics --------------------------------------------------------------------

AppMode ApplicationManager::appMode() { return g_appMode.load(); }

// The teardown action clears its own flag too, so the first call under the next runtime registers
// it again.
void ApplicationManager::SetAppMode(AppMode mode) {
    g_appMode = mode;
    if (!g_appModeTeardown) {
        g_appModeTeardown = true;
        engine::RegisterTeardown([] {
            g_appMode = AppMode::Release;
            g_appModeTeardown = false;
        });
    }
}

// The accessors returning a plain reference hand out the stored value itself: assigning through
// them changes the hub for everyone.
std::string& ApplicationManager::SceneName() { return Hub().sceneName; }
std::int32_t& ApplicationManager::iNowMapID() { return Hub().iNowMapID; }
ApplicationVoidCallback& ApplicationManager::s_OnAppQuit() { return Hub().onQuit; }
ApplicationBoolCallback& ApplicationManager::s_OnAppPause() { return Hub().onPause; }
ApplicationBoolCallback& ApplicationManager::s_OnAppFocus() { return Hub().onFocus; }
ApplicationVoidCallback& ApplicationManager::s_OnAppFrame() { return Hub().onFrame; }
ApplicationVoidCallback& ApplicationManager::s_OnAppLateFrame() { return Hub().onLateFrame; }
ApplicationVoidCallback& ApplicationManager::s_OnAppFixedStep() { return Hub().onFixedStep; }
const std::shared_ptr<AssetBundle>& ApplicationManager::plotResource() { return Hub().plotResource; }
void ApplicationManager::SetPlotResource(std::shared_ptr<AssetBundle> bundle) { Hub().plotResource = std::move(bundle); }
bool ApplicationManager::plotResFlag() { return Hub().plotResFlag; }
bool ApplicationManager::loadRunning() { return Hub().loadRunning; }

// Call once per runtime. No existing hub is looked for, so a second call would make a second
// object and every frame callback would run twice per frame.
void ApplicationManager::Init() {
    auto* go = engine::GameObject::Create(ObjectName);
    auto* hub = go->AddComponent<ApplicationManager>();
    engine::DontDestroyOnLoad(go);
    // Stored before AppLaunch(), so code run by the launch steps gets this hub from Instance()
    // without a search.
    Hub().instance = engine::Ref<ApplicationManager>(hub);
    hub->AppLaunch();
}

// Searches for the hub only when the stored reference is empty, and keeps what it finds for later
// calls. The result can be null when no hub exists.
ApplicationManager* ApplicationManager::Instance() {
    auto& st = Hub();
    if (!st.instance) st.instance = engine::Ref<ApplicationManager>(FindObjectOfType<ApplicationManager>());
    return st.instance.Get();
}

// ---- start-up -----------------------------------------------------------------

void ApplicationManager::AppLaunch() {
    // Adds its step to s_OnAppFrame, so the cache key is watched from the first frame on.
    MemoryManager::Init();
    Timer::Init();
    // The mode is read here once, so SetAppMode has to be called before Init() if the log is to
    // follow it.
    Log::Init(appMode() == AppMode::Developing);
    // The screen never dims while the game runs: the window back end keeps the
    // screen saver off; a headless run has no screen.
    FrameworkServices::Shop().AddEvent(AdjustEventKey::UserOpen_New);
    RetentionEvents();
}

// The stages nest: each early return means that the later ones are not reached either. An install
// four days old gives d = 345600, which passes 86400 and 259200 but not 604800, so the one-day and
// three-day events are added. Nothing is stored about stages already passed; each launch works
// them out anew.
void ApplicationManager::RetentionEvents() {
    const std::string installed = RecordManager::GetStringRecord("AdjustEvent", "FirstInstall", "");
    if (installed.empty()) {
        // The first launch only stores its time; with an age of zero there is no stage to report.
        RecordManager::SaveRecord("AdjustEvent", "FirstInstall", Common::GetTimeStamp());
        return;
    }
    const auto at = StringUtils::ParseInt64(installed);
    if (!at) {
        // Keep the stored value as it is; only this launch's retention events are skipped.
        engine::Log::Error("AdjustEvent ->FirstInstall<- holds ->" + installed + "<-, not a Unix time");
        return;
    }
    // Age of the install in seconds. A clock set back to before the install makes it negative,
    // which the first test below turns away.
    const std::int64_t d = Common::GetNowTime() - *at;
    auto& shop = FrameworkServices::Shop();
    if (d < 86400) return;
    shop.AddEvent(AdjustEventKey::EM1_1d_rentention_user);
    if (d < 259200) return;
    shop.AddEvent(AdjustEventKey::EM1_3d_rentention_user);
    if (d < 604800) return;
    shop.AddEvent(AdjustEventKey::EM1_7d_rentention_user);
    // These two events need both the seven days and a count of at least 10; a missing UsePropNum
    // record counts as 0.
    if (FrameworkServices::Player().GetUserSelectLevel() >= 10)
        shop.AddEvent(AdjustEventKey::EM1_level_10times_7day_user);
    if (RecordManager::GetIntRecord("UserData", "UsePropNum", 0) >= 10)
        shop.AddEvent(AdjustEventKey::EM1_prop_10times_7day_user);
}

// ---- engine callbacks -----------------------------------------------------------

void ApplicationManager::Update() {
    // Frame handlers run without Guarded(): an exception from one of them passes on to the engine,
    // unlike those of quit, pause and focus.
    auto& h = s_OnAppFrame();
    if (!h.Empty()) h.Invoke();
}

void ApplicationManager::LateUpdate() {
    auto& h = s_OnAppLateFrame();
    if (!h.Empty()) h.Invoke();
}

void ApplicationManager::FixedUpdate() {
    auto& h = s_OnAppFixedStep();
    if (!h.Empty()) h.Invoke();
}

// Logs an exception instead of letting it reach the engine. The callers wrap a whole Invoke() in
// it, not each handler, so one call logs at most one exception.
void ApplicationManager::Guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        DebugHelper::LogError(e.what());
    } catch (...) {
        DebugHelper::LogError("unknown exception");
    }
}

void ApplicationManager::OnApplicationQuit() {
    auto& h = s_OnAppQuit();
    if (!h.Empty()) Guarded([&] { h.Invoke(); });
}

namespace {
// 100 ns ticks since 0001-01-01 of the local clock.
std::int64_t LocalTicks() {
    // Ticks from 0001-01-01 to 1970-01-01, which moves a Unix time onto the tick scale. At ms = 0
    // with an offset of 3600 s the result is this value plus 3600000 * 10000 ticks.
    constexpr std::int64_t kEpochTicks = 621355968000000000LL;
    const std::int64_t ms = engine::Clock::NowMillis();
    // Asked for this very moment, in seconds, so that a change to or from summer time is taken
    // into account.
    const std::int64_t offset = engine::Clock::UtcOffsetAt(ms / 1000);
    return kEpochTicks + (ms + offset * 1000) * 10000;
}
}  // namespace

// t1 keeps the moment of the last pause and t2 that of the last resume, both in local ticks. They
// are set before the handlers run, so a handler sees the new values.
void ApplicationManager::OnApplicationPause(bool paused) {
    if (paused) {
        t1 = LocalTicks();
    } else {
        t2 = LocalTicks();
        engine::Time::SetTargetFrameRate(60);
    }
    auto& h = s_OnAppPause();
    if (!h.Empty()) Guarded([&] { h.Invoke(paused); });
}

// Every early return in the focused branch also skips the s_OnAppFocus handlers. A loss of focus
// goes straight to them.
void ApplicationManager::OnApplicationFocus(bool focused) {
    if (focused) {
        if (appMode() == AppMode::Developing) return;
        if (RecordManager::GetBoolRecord("UserData", "isBackUpRun", false))
            FrameworkServices::Shop().LaunchAndUserExit(EMEvent::launch, "backup", "Game");
        if (SceneName() == GameScene) {
            auto& shop = FrameworkServices::Shop();
            // The order matters: a returned purchase ends the call before the advert is asked
            // about, so that question waits for a later focus.
            if (shop.TakePurchaseReturned()) return;
            if (shop.TakeAdvertReturned()) return;
            if (FrameworkServices::Windows().GetLastUIName(UIType::Normal) == "WinWindow") return;
            // The top window is looked up again after the 0.2 s, because another one may have
            // opened meanwhile; without the second look a pause window could be stacked on a pause
            // window. The focus handlers below run before this does.
            Timer::DelayCallBack(0.2f, [] {
                auto& windows = FrameworkServices::Windows();
                if (windows.GetLastUIName(UIType::Normal) != "GamePauseWindow") windows.OpenUIWindow("GamePauseWindow");
            });
        }
    }
    auto& h = s_OnAppFocus();
    if (!h.Empty()) Guarded([&] { h.Invoke(focused); });
}

// ---- story bundle ----------------------------------------------------------------

void ApplicationManager::StartLoadingSubPacket() {
    // A running load or a bundle already held makes the call do nothing. After a failed attempt
    // both tests pass, so the next call tries again.
    auto& st = Hub();
    if (st.loadRunning || st.plotResource) return;
    st.loadRunning = true;
    // Every call is one attempt: a load that found no bundle must not leave
    // the flag set, or the next call would end at once and stay "running".
    st.plotResFlag = false;
    // The lambda must stay without captures: it is a temporary, gone after this statement, while
    // the coroutine goes on in later frames. Shared state is therefore reached through Hub().
    StartRoutine([]() -> engine::Routine {
        DebugHelper::Log("PlotAssetTest load2: start load:plotasset");
        // The body sets the flag at its end, so it runs once per attempt.
        while (!Hub().plotResFlag) {
            // The desktop build opens the bundle from the streaming-assets
            // folder; the open completes over a frame. A missing or broken
            // bundle still ends the load, with no bundle to read from.
            const auto path = engine::Paths::StreamingAssetsPath() / "plotasset";
            co_await engine::NextFrame{};
            std::error_code ec;
            std::shared_ptr<AssetBundle> bundle;
            // With the error code, a path that cannot be examined counts as absent instead of
            // throwing out of the routine.
            if (std::filesystem::exists(path, ec)) {
                try {
                    bundle = std::make_shared<AssetBundle>(AssetBundle{"plotasset", path, engine::Bundle::FromFile(path)});
                } catch (const std::exception& e) {
                    DebugHelper::LogError(std::string("PlotAssetTest load2: ") + e.what());
                }
            }
            DebugHelper::Log(bundle ? "PlotAssetTest load2: success load:plotasset" : "PlotAssetTest load2: no plotasset");
            // Fetched again after the wait. The three fields change with no wait between them, so
            // other routines never see a finished load without its result.
            auto& s = Hub();
            s.plotResFlag = true;
            s.loadRunning = false;
            s.plotResource = bundle;
        }
        DebugHelper::Log("PlotAssetTest load2: load end");
    }());
}

// ---- packing --------------------------------------------------------------------

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Cuts each three bytes, taken as 24 bits, into four 6-bit indexes into the table. "Man" is
// 0x4D616E, giving 19, 22, 5, 46 and so "TWFu".
std::string Base64Encode(const std::string& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    // A rest of one or two bytes is filled with zero bits and padded to four characters: "M" gives
    // "TQ==" and "Ma" gives "TWE=".
    if (i + 1 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// The reverse of the table above; -1 marks a character outside it, '=' included.
int B64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Blanks are dropped first, so the length test counts only what is left. Empty input gives empty
// output; malformed input throws.
std::string Base64Decode(const std::string& in) {
    std::string clean;
    for (char c : in)
        if (!StringUtils::IsBlank(c)) clean += c;
    if (clean.size() % 4 != 0) throw std::runtime_error("The input is not a valid Base-64 string: its length is not a multiple of 4.");
    std::string out;
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = clean[i + static_cast<std::size_t>(k)];
            // Padding is taken only in the last two places of the last group. In "TQ=A" the '=' is
            // accepted and the 'A' after it then refused.
            if (c == '=' && i + 4 == clean.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad) throw std::runtime_error("The input is not a valid Base-64 string: padding in the middle.");
            v[k] = B64Value(c);
            if (v[k] < 0) throw std::runtime_error("The input is not a valid Base-64 string: bad character.");
        }
        const unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                           (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        // Each padding character takes away one byte: "TQ==" has two and yields just "M".
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace

std::string ApplicationManager::CompressString(const std::string& text) {
    z_stream zs{};
    // 15 is the largest window, 32 KB; adding 16 makes zlib write a gzip wrapper instead of its
    // own.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip compressor could not start");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    std::string packed;
    char buf[4096];
    int rc;
    // All input is handed over at the start, so each round asks to finish. A full buffer only
    // means another round; the part of buf that was filled is appended.
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = deflate(&zs, Z_FINISH);
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&zs);
            throw std::runtime_error("gzip compression failed");
        }
        packed.append(buf, sizeof buf - zs.avail_out);
    } while (rc != Z_STREAM_END);
    deflateEnd(&zs);
    return Base64Encode(packed);
}

std::string ApplicationManager::DecompressString(const std::string& packedText) {
    // The packed text comes from a server: no more of it is decoded than a
    // stored table can pack to (deflate never grows data by more than a few
    // bytes per block).
    if (packedText.size() / 4 * 3 > MaxUnpackedSize + MaxUnpackedSize / 64 + 1024)
        throw std::runtime_error("gzip decompression failed: the packed text is larger than any table packs to");
    // Runs before the zlib state exists, so an exception from here leaves nothing to release.
    const std::string packed = Base64Decode(packedText);
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) throw std::runtime_error("gzip decompressor could not start");
    // Releases the zlib state and returns the exception for the caller to throw. The reason comes
    // in as a string, copied before inflateEnd() can drop the message it came from.
    auto fail = [&zs](const std::string& why) {
        inflateEnd(&zs);
        return std::runtime_error("gzip decompression failed: " + why);
    };
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char buf[4096];
    while (true) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // Appended before rc is looked at, because the call that reports the end may also deliver
        // the last bytes.
        out.append(buf, sizeof buf - zs.avail_out);
        // Checked as it grows: a small text may unpack to gigabytes.
        if (out.size() > MaxUnpackedSize)
            throw fail("the text unpacks to more than " + std::to_string(MaxUnpackedSize) + " bytes");
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK) throw fail(zs.msg ? zs.msg : "the data is not gzip");
        // Input used up with room left in buf means that zlib has nothing more to give and the end
        // was not reached. A full buf may still have output waiting, so that case goes round
        // again.
        if (zs.avail_in == 0 && zs.avail_out != 0) throw fail("the data ends early");
    }
    // One packed text is one gzip member; anything after it is not ours.
    if (zs.avail_in != 0) throw fail(std::to_string(zs.avail_in) + " bytes follow the gzip data");
    inflateEnd(&zs);
    return out;
}

// ---- memory manager ----------------------------------------------------------------

void MemoryManager::Init() { ApplicationManager::s_OnAppFrame().Add([] { Update(); }); }

void MemoryManager::Update() {
    // Nothing is ever queued for preloading in this game; the step only offers
    // the developer's key that empties the caches.
    if (ApplicationManager::appMode() == AppMode::Developing && engine::Input::GetKeyDown(engine::KeyCode::F3))
        FreeHeapMemory();
}

// The event goes out before the three caches are emptied.
void MemoryManager::FreeHeapMemory() {
    GlobalEvent::DispatchEvent(MemoryEvent::FreeHeapMemory);
    DataManager::CleanCache();
    ConfigManager::CleanCache();
    RecordManager::CleanCache();
}

// ---- component types ---------------------------------------------------------------

void RegisterFrameworkComponents() {
    // Types are registered under their class names; the last call adds the window components, so
    // one call of this function covers both groups.
    engine::ComponentRegistry::Register<ApplicationManager>("ApplicationManager");
    engine::ComponentRegistry::Register<CountDownTimerManager>("CountDownTimerManager");
    engine::ComponentRegistry::Register<LanguageText>("LanguageText");
    engine::ComponentRegistry::Register<LanguageComponent>("LanguageComponent");
    engine::ComponentRegistry::Register<LongPressAcceptor>("LongPressAcceptor");
    engine::ComponentRegistry::Register<DragAcceptor>("DragAcceptor");
    RegisterWindowComponents();
}
