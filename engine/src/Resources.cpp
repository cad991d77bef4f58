/*
 * Finds files under the Resources folder, caches them as text or JSON templates, and turns
 * templates or live objects into object trees. A load asks the cache first, then Locate, then
 * reads the file; templates placed inside other templates take the same route. Building has two
 * phases: the whole tree is made detached while rt.buildDepth_ is raised, which holds back every
 * Awake and OnEnable, and then it is attached to a parent or the runtime's root list and
 * activated. Objects built from a node remember that node and share ownership of its template,
 * which is what a later copy of the live object is built from.
 */
#include "engine/Resources.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "engine/ComponentRegistry.h"
#include "engine/FileRead.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/QuickJson.h"
#include "engine/Runtime.h"
#include "LayoutDirty.h"
#include "TemplateBuilder.h"

namespace engine {
namespace {

// Keys are the paths as the caller wrote them, not the files found, so "a" and "a.json" can hold
// two entries for one file. Only successful loads are stored; a path that failed is searched for
// again next time.
struct Cache {
    std::unordered_map<std::string, std::shared_ptr<const TextAsset>> texts;
    std::unordered_map<std::string, std::shared_ptr<const Prefab>> prefabs;
};
Cache& TheCache() {
    static Cache c;
    return c;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) { return ReadWholeFile(file); }

}  // namespace

std::string TextPosition(const std::string& text, std::size_t offset) {
    int line = 1, col = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

namespace {

// Depth grows by one for each child level and each placed template, starting from 0 at the root,
// so depth 32 still builds and 33 throws. This also ends a template that places itself, which
// would otherwise recurse until the stack ran out.
constexpr int kMaxNesting = 32;

}  // namespace

// Falls back to the last part of the path when the root has no string "name": "ui/panel" gives
// "panel". A "name" of another type is passed over here, while building from it throws.
std::string Prefab::name() const {
    if (root.is_object())
        if (auto it = root.find("name"); it != root.end() && it->is_string()) return it->get<std::string>();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::filesystem::path> Resources::Locate(const std::string& path) {
    // A resource path names a file under assets/Resources and nothing else: no
    // way up, and no absolute path (joining one would replace the base).
    if (path.empty() || path.find("..") != std::string::npos) return std::nullopt;
    if (path.front() == '/' || path.front() == '\\' || std::filesystem::path(path).has_root_path()) return std::nullopt;
    const auto base = Paths::AssetsPath() / "Resources";
    // The order decides between files that share a stem: the exact name wins, then "a.json" comes
    // before "a.txt".
    static const char* const kExtensions[] = {"", ".json", ".txt", ".csv", ".bytes", ".prefab"};
    for (const char* ext : kExtensions) {
        auto file = base / (path + ext);
        // With an error code, a file system failure counts as "not this one" and the search goes
        // on instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

std::shared_ptr<const TextAsset> Resources::LoadText(const std::string& path) {
    auto& cache = TheCache();
    if (auto it = cache.texts.find(path); it != cache.texts.end()) return it->second;
    auto file = Locate(path);
    if (!file) return nullptr;
    auto text = ReadFile(*file);
    if (!text) return nullptr;
    auto asset = std::make_shared<TextAsset>(TextAsset{path, *file, std::move(*text)});
    cache.texts[path] = asset;
    return asset;
}

// Null means only that no file was found. A file that is there but cannot be read or parsed throws
// TemplateError out of LoadFile, before anything is cached.
std::shared_ptr<const Prefab> Resources::LoadPrefab(const std::string& path) {
    auto& cache = TheCache();
    if (auto it = cache.prefabs.find(path); it != cache.prefabs.end()) return it->second;
    auto file = Locate(path);
    if (!file) return nullptr;
    auto prefab = TemplateBuilder::LoadFile(*file, path);
    cache.prefabs[path] = prefab;
    return prefab;
}

// Drops only the cache's own references. Objects already built hold their template through
// sourcePrefab_, so their source nodes stay valid. The runtime clears on start because the keys do
// not say which assets folder they came from.
void Resources::ClearCache() {
    TheCache().texts.clear();
    TheCache().prefabs.clear();
}

// ---- building -----------------------------------------------------------------

std::shared_ptr<const Prefab> TemplateBuilder::LoadFile(const std::filesystem::path& file, const std::string& path) {
    auto text = ReadFile(file);
    if (!text) throw TemplateError("cannot read template ->" + file.string() + "<-");
    auto prefab = std::make_shared<Prefab>();
    prefab->path = path;
    prefab->file = file;
    try {
        prefab->root = quickjson::Parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        throw TemplateError("template ->" + file.string() + "<- is not valid JSON at " + TextPosition(*text, e.byte) + ": " +
                            e.what());
    } catch (const nlohmann::json::exception& e) {
        // A number too big for a double (1e999) fails the parse without a position.
        throw TemplateError("template ->" + file.string() + "<- is not valid JSON: " + e.what());
    }
    if (!prefab->root.is_object()) throw TemplateError("template ->" + file.string() + "<- must be a JSON object");
    return prefab;
}

GameObject* TemplateBuilder::Build(Runtime& rt, const std::shared_ptr<const Prefab>& prefab,
                                   const nlohmann::json& node, Transform* parent, bool cloneSuffix) {
    std::unique_ptr<GameObject> root;
    // A counter and not a flag, so a build started inside another build does not release the
    // callbacks early. It must come down again on both the normal and the throwing path, or no
    // later object would ever wake.
    ++rt.buildDepth_;
    try {
        root = BuildDetached(prefab, node, 0);
    } catch (...) {
        --rt.buildDepth_;
        throw;  // the half-built tree is dropped with `root`; no callback ran on it
    }
    --rt.buildDepth_;
    if (cloneSuffix) root->name_ += "(Clone)";
    GameObject* raw = root.get();
    // Attached before activation, since activeInHierarchy depends on the ancestors and callbacks
    // may look up the parent. The count is already lowered here; ActivateTree returns at once
    // while it is above zero.
    auto& list = parent ? parent->children_ : rt.roots_;
    root->transform_->parent_ = parent;
    list.push_back(std::move(root));
    ui::MarkLayoutDirty(raw->transform_);
    if (raw->activeInHierarchy()) rt.ActivateTree(raw);
    return raw;
}

// Each entry becomes a root object and is activated before the next is built, so an Awake here
// cannot find objects listed later. If an entry throws, those before it stay in the runtime.
void TemplateBuilder::BuildScene(Runtime& rt, const std::shared_ptr<const Prefab>& scene) {
    auto it = scene->root.find("objects");
    if (it == scene->root.end()) return;
    if (!it->is_array()) throw TemplateError("scene ->" + scene->file.string() + "<-: \"objects\" must be an array");
    for (const auto& node : *it) Build(rt, scene, node, nullptr, false);
}

std::unique_ptr<GameObject> TemplateBuilder::BuildDetached(const std::shared_ptr<const Prefab>& prefab,
                                                           const nlohmann::json& node, int depth) {
    try {
        return BuildNode(prefab, node, depth);
    } catch (const nlohmann::json::exception& e) {
        // A value of the wrong type ("name": 1, "active": "yes"); the innermost
        // node catches it, so the file named is the one that holds the value.
        throw TemplateError("bad template ->" + prefab->file.string() + "<-: " + e.what());
    }
}

// Later steps override earlier ones: a placed template is built whole first, then this node's
// name, active flag, transform values, components and children are applied on top of it.
std::unique_ptr<GameObject> TemplateBuilder::BuildNode(const std::shared_ptr<const Prefab>& prefab,
                                                       const nlohmann::json& node, int depth) {
    // The file's name is spelled out only for an error: a piece made mid-level
    // builds a dozen nodes, and each copied it.
    auto file = [&] { return prefab->file.string(); };
    if (depth > kMaxNesting) throw TemplateError("templates nest too deeply in ->" + file() + "<-");
    if (!node.is_object()) throw TemplateError("an object of ->" + file() + "<- is not a JSON object");
    const auto name = node.find("name");

    std::unique_ptr<GameObject> go;
    if (auto t = node.find("template"); t != node.end()) {
        // Another template placed here; this node's values override its root's.
        const std::string path = t->get<std::string>();
        auto inner = Resources::LoadPrefab(path);
        if (!inner) throw TemplateError("missing template ->" + path + "<- used in ->" + file() + "<-");
        go = BuildDetached(inner, inner->root, depth + 1);
        if (name != node.end()) go->name_ = name->get<std::string>();
    } else {
        go.reset(new GameObject(name != node.end() ? name->get<std::string>() : std::string("GameObject")));
        go->sourcePrefab_ = prefab;
        // A bare pointer into the template's JSON. It stays valid because sourcePrefab_ owns the
        // template and the template is const once loaded.
        go->sourceNode_ = &node;
    }
    if (auto a = node.find("active"); a != node.end()) go->active_ = a->get<bool>();
    try {
        go->transform_->Load(node);
    } catch (const std::exception& e) {
        throw TemplateError("bad transform of ->" + go->name_ + "<- in ->" + file() + "<-: " + e.what());
    }
    if (auto comps = node.find("components"); comps != node.end()) {
        static const std::string kNoType;
        for (const auto& c : *comps) {
            // Read in place; a node or "type" of the wrong kind fails as before.
            std::string owned;
            const std::string* typeRef = &kNoType;
            if (!c.is_object()) {
                // value() throws a type error on anything but an object, and BuildDetached turns
                // that into a TemplateError naming the file.
                owned = c.value("type", std::string());
                typeRef = &owned;
            } else if (auto t = c.find("type"); t != c.end()) {
                if (t->is_string()) {
                    typeRef = &t->get_ref<const std::string&>();
                } else {
                    owned = t->get<std::string>();
                    typeRef = &owned;
                }
            }
            const std::string& type = *typeRef;
            Component* made = nullptr;
            // The object already has its transform, so the entry loads into that one and no
            // factory is asked.
            if (type == "Transform") {
                made = go->transform_;
            } else {
                const auto* factory = ComponentRegistry::Find(type);
                if (!factory) throw TemplateError("unknown component type ->" + type + "<- in ->" + file() + "<-");
                made = (*factory)(*go);
            }
            try {
                made->Load(c);
            } catch (const std::exception& e) {
                throw TemplateError("bad properties of ->" + type + "<- on ->" + go->name_ + "<- in ->" + file() +
                                    "<-: " + e.what());
            }
        }
    }
    if (auto kids = node.find("children"); kids != node.end()) {
        for (const auto& k : *kids) {
            auto child = BuildDetached(prefab, k, depth + 1);
            child->transform_->parent_ = go->transform_;
            // Taken from the finished child, so the flag travels up from the leaves. It must be
            // read before the move below empties the pointer.
            go->transform_->uiBelow_ = go->transform_->uiBelow_ || child->transform_->holdsUI();
            go->transform_->children_.push_back(std::move(child));
        }
    }
    return go;
}

GameObject* Instantiate(const std::shared_ptr<const Prefab>& prefab, Transform* parent, bool cloneSuffix) {
    if (!prefab) throw TemplateError("Instantiate of a null template");
    return TemplateBuilder::Build(Runtime::Get(), prefab, prefab->root, parent, cloneSuffix);
}

// Unlike the overload above, a missing template is logged and gives null; a malformed one still
// throws.
GameObject* Instantiate(const std::string& prefabPath, Transform* parent) {
    auto prefab = Resources::LoadPrefab(prefabPath);
    if (!prefab) {
        Log::Error("missing template ->" + prefabPath + "<-");
        return nullptr;
    }
    return Instantiate(prefab, parent, true);
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    return TemplateBuilder::Copy(Runtime::Get(), original, parent);
}

// Runs the same two phases as Build. Only the top object gets the suffix, so a copy of
// "Ship(Clone)" is "Ship(Clone)(Clone)". With no parent given the copy becomes a root, wherever
// the original sits.
GameObject* TemplateBuilder::Copy(Runtime& rt, const GameObject& original, Transform* parent) {
    std::unique_ptr<GameObject> copy;
    ++rt.buildDepth_;
    try {
        copy = CopyDetached(original);
    } catch (...) {
        --rt.buildDepth_;
        throw;
    }
    --rt.buildDepth_;
    copy->name_ = original.name_ + "(Clone)";
    GameObject* raw = copy.get();
    auto& list = parent ? parent->children_ : rt.roots_;
    copy->transform_->parent_ = parent;
    list.push_back(std::move(copy));
    ui::MarkLayoutDirty(raw->transform_);
    if (raw->activeInHierarchy()) rt.ActivateTree(raw);
    return raw;
}

// A live object is copied from the template node it was built from, so each
// component comes back with its template properties; the object's current
// name, active flag, transform values and child list are what the copy gets.
std::unique_ptr<GameObject> TemplateBuilder::CopyDetached(const GameObject& original) {
    std::unique_ptr<GameObject> go;
    if (original.sourcePrefab_ && original.sourceNode_) {
        // The node's own fields only: its children are copied from the live
        // children below, and copying the whole subtree at every level made
        // a deep template's copy cost its size times its depth.
        const nlohmann::json& source = *original.sourceNode_;
        nlohmann::json node;
        if (source.is_object()) {
            node = nlohmann::json::object();
            for (auto it = source.begin(); it != source.end(); ++it)
                if (it.key() != "children" && it.key() != "template") node.emplace(it.key(), it.value());
        } else {
            node = source;
        }
        // Depth starts at 0 for each copied object, as the node has no children left and the
        // levels below are walked by CopyDetached itself.
        go = BuildDetached(original.sourcePrefab_, node, 0);
        // BuildNode pointed sourceNode_ at the local node, which dies with this block. Putting the
        // original's source back keeps the copy itself copyable.
        go->sourcePrefab_ = original.sourcePrefab_;
        go->sourceNode_ = original.sourceNode_;
    } else {
        // With no template source there is nothing to rebuild components from; the copy gets the
        // name, active flag, transform values and children.
        go.reset(new GameObject(original.name_));
    }
    go->name_ = original.name_;
    go->active_ = original.active_;
    const Transform* t = original.transform_;
    go->transform_->localPosition_ = t->localPosition_;  // raw: a RectTransform keeps its anchored position here
    go->transform_->localEuler_ = t->localEuler_;
    go->transform_->localScale_ = t->localScale_;
    // Walks the live children, so ones added since the build are copied and removed ones do not
    // come back. Each child is rebuilt from its own source, which may be another template.
    for (const auto& child : t->children_) {
        auto c = CopyDetached(*child);
        c->transform_->parent_ = go->transform_;
        go->transform_->uiBelow_ = go->transform_->uiBelow_ || c->transform_->holdsUI();
        go->transform_->children_.push_back(std::move(c));
    }
    return go;
}

}  // namespace engine
