/*
 * Reads text by resource name or by disk path, builds folder paths for each storage location, and
 * empties folders. Named assets come through the engine's loader and throw when absent, while
 * plain disk files fall back to an empty string and a log line. Load jobs report through one state
 * object kept on a host object that survives scene changes, so they share it.
 */
#include "framework/ResourceManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/FileRead.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"

const LoadState& LoadState::CompleteState() {
    static const LoadState complete{true, 1};
    return complete;
}

std::string ResourceManager::ReadTextFile(const std::string& name) {
    auto asset = engine::Resources::LoadText(name);
    if (!asset) throw std::runtime_error("ReadTextFile not find " + name);
    return asset->text;
}

namespace {

// The loader's host object and its one shared state.
class ResourceIO : public engine::Behaviour {
public:
    LoadState state;
};

struct ResourceIOState {
    explicit ResourceIOState(engine::Runtime&) {}
    engine::Ref<ResourceIO> host;
};

ResourceIO& Host() {
    auto& st = engine::Runtime::Get().Service<ResourceIOState>();
    // Covers both the first use and a host that has been destroyed since; either way a new host
    // brings a new state.
    if (!st.host) {
        auto* go = engine::GameObject::Create("ResourceIO");
        engine::DontDestroyOnLoad(go);
        st.host = engine::Ref<ResourceIO>(go->AddComponent<ResourceIO>());
    }
    return *st.host;
}

}  // namespace

void ResourceManager::RunAsync(std::function<void(LoadState&)> job) {
    ResourceIO& host = Host();
    // The state is shared, so a reference kept from an earlier job sees this reset too.
    host.state = LoadState{};
    // The job is called right here, before RunAsync returns.
    job(host.state);
}

// A missing file, a failed read and an empty file all give an empty string, so the result alone
// can't tell them apart.
std::string ResourceIOTool::ReadStringByFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        engine::Log::Info("path dont exists ! : " + path);
        return "";
    }
    auto text = engine::ReadWholeFile(path);
    if (!text) {
        engine::Log::Info("Load text fail ! message:cannot open or read " + path);
        return "";
    }
    return std::move(*text);
}

std::string PathTool::GetPath(ResLoadLocation location) {
    switch (location) {
        case ResLoadLocation::Persistent: return engine::Paths::PersistentDataPath().string() + "/";
        case ResLoadLocation::Catch: {
            std::error_code ec;
            auto dir = std::filesystem::temp_directory_path(ec) / "swapstead";
            return dir.string() + "/";
        }
        case ResLoadLocation::Resource:
        case ResLoadLocation::Streaming: return engine::Paths::StreamingAssetsPath().string() + "/";
    }
    engine::Log::Error("Type Error !" + std::to_string(static_cast<int>(location)));
    return "";
}

std::string PathTool::GetRelativelyPath(const std::string& folder, const std::string& name,
                                        const std::string& extension) {
    return folder + "/" + name + "." + extension;
}

// Removes the contents but keeps the directory itself. A path that can't be opened yields no
// entries, and a failed removal is passed over so the remaining entries are still tried.
void FileTool::DeleteDirectory(const std::string& path) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        std::error_code rm;
        std::filesystem::remove_all(entry.path(), rm);
    }
}
