#pragma once
// Loading assets by resource path ("FXPre/...", "GameScene/GameObj/...",
// "UI/...", "Data/..."), plain file reading, and the few path and folder helpers.
#include <functional>
#include <memory>
#include <string>

#include "engine/Resources.h"

struct LoadState {
    bool isDone = false;
    float progress = 0;
    static const LoadState& CompleteState();
};

class ResourceManager {
public:
    // The asset at the resource path, or null. T is engine::TextAsset or
    // engine::Prefab (a template).
    template <class T>
    static std::shared_ptr<const T> Load(const std::string& path) {
        if constexpr (std::is_same_v<T, engine::Prefab>) return engine::Resources::LoadPrefab(path);
        else return engine::Resources::LoadText(path);
    }
    // The text of the text asset; throws "ReadTextFile not find " + name.
    static std::string ReadTextFile(const std::string& name);
    // Loads on the persistent object "ResourceIO": the callback gets (state,
    // null) each frame while the load runs and (state, asset) once when done.
    // Loads here finish at once, so the callback runs before this returns.
    template <class T>
    static void LoadAsync(const std::string& path,
                          std::function<void(const LoadState&, std::shared_ptr<const T>)> callback) {
        RunAsync([path, callback = std::move(callback)](LoadState& state) {
            auto asset = Load<T>(path);
            state.isDone = true;
            state.progress = 1;
            if (callback) callback(state, asset);
        });
    }
    static void UnLoad(const std::string&) {}

private:
    static void RunAsync(std::function<void(LoadState&)> job);
};

enum class ResLoadLocation { Resource = 0, Streaming = 1, Persistent = 2, Catch = 3 };

class ResourceIOTool {
public:
    // The whole text of a file; a missing file logs "path dont exists ! : " +
    // path and gives "", a read error logs "Load text fail ! message:" + error.
    static std::string ReadStringByFile(const std::string& path);
};

class PathTool {
public:
    // The folder of a location with a trailing "/"; Resource and Streaming
    // are the shipped StreamingAssets folder.
    static std::string GetPath(ResLoadLocation location);
    static std::string GetRelativelyPath(const std::string& folder, const std::string& name,
                                         const std::string& extension);
};

class FileTool {
public:
    // Deletes every sub-folder (with its contents) and every file in the folder;
    // the folder itself stays.
    static void DeleteDirectory(const std::string& path);
};
