/*
 * Keeps the app's version and platform in a state object fetched from the current engine runtime,
 * with defaults that stand until the setters replace them.
 */
#include "data/AppInfo.h"

#include "engine/Paths.h"
#include "engine/Runtime.h"

namespace data {
namespace {

struct AppInfoState {
    explicit AppInfoState(engine::Runtime&) {}
    std::string version = AppInfo::kDefaultVersion;
    AppPlatform platform = AppPlatform::Other;
};

AppInfoState& State() { return engine::Runtime::Get().Service<AppInfoState>(); }

}  // namespace

// The reference is to the stored string itself, so a later SetVersion changes what its holder
// reads.
const std::string& AppInfo::Version() { return State().version; }
void AppInfo::SetVersion(std::string version) { State().version = std::move(version); }
AppPlatform AppInfo::Platform() { return State().platform; }
void AppInfo::SetPlatform(AppPlatform platform) { State().platform = platform; }
std::filesystem::path AppInfo::MaxLevelFile() { return engine::Paths::StreamingAssetsPath() / kMaxLevelFileName; }

}  // namespace data
