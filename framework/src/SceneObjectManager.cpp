/*
 * Creates scene objects from prefabs and recycles those that carry a PoolObject. Parked instances
 * wait in per-name lists held by a runtime service: a fetch takes the oldest one or instantiates
 * the prefab, and a return appends the instance and moves it under a shared holder object. Each
 * fetch and each return raises the instance's generation number, which lets a delayed return
 * notice that the instance has changed hands in the meantime. Delayed returns run through Timer.
 */
#include "framework/SceneObjectManager.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/Runtime.h"
#include "framework/StringUtils.h"
#include "framework/Timer.h"

void PoolObject::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    // Without the key the field keeps its default. It decides how the instance is parked: switched
    // off, or left active and moved away.
    if (auto it = props.find("SetActive"); it != props.end()) SetActive = it->get<bool>();
}

namespace {

struct PoolState {
    explicit PoolState(engine::Runtime&) {}
    engine::Ref<engine::GameObject> s_poolParent;
    std::map<std::string, std::vector<engine::Ref<PoolObject>>> s_objectPool_new;
};

PoolState& State() { return engine::Runtime::Get().Service<PoolState>(); }

// Gives the pool key for a path: "ui/items/Coin" becomes "Coin", and a path without a slash is
// used whole. Paths that end in the same part therefore share one pool.
std::string LastPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Attach(engine::GameObject* go, engine::Transform* parent) {
    if (go->transform()->parent() != parent) go->transform()->SetParent(parent, true);
}

}  // namespace

engine::GameObject* SceneObjectManager::PoolParent() {
    auto& st = State();
    // The holder is made on first need, and again if the old one was destroyed.
    if (!st.s_poolParent) {
        auto* holder = engine::GameObject::Create("ObjectPool");
        engine::DontDestroyOnLoad(holder);
        st.s_poolParent = engine::Ref<engine::GameObject>(holder);
    }
    return st.s_poolParent.Get();
}

engine::GameObject* SceneObjectManager::CreateObject(const std::string& path, engine::Transform* parent) {
    auto prefab = engine::Resources::LoadPrefab(path);
    if (!prefab) throw std::runtime_error("CreateSceneObject error dont find :" + path);
    return CreateObject(prefab, parent);
}

engine::GameObject* SceneObjectManager::CreateObject(const std::shared_ptr<const engine::Prefab>& prefab,
                                                     engine::Transform* parent) {
    if (!prefab) throw std::runtime_error("CreateSceneObject error : l_template  is null");
    // Instantiated without a parent and attached afterwards, so a null parent leaves the object at
    // the top level.
    engine::GameObject* go = engine::Instantiate(prefab, nullptr, false);
    go->SetName(prefab->name());
    if (parent) Attach(go, parent);
    return go;
}

engine::GameObject* SceneObjectManager::GetPoolObject(const std::string& path, engine::Transform* parent) {
    auto& st = State();
    const std::string name = LastPart(path);
    auto& pool = st.s_objectPool_new[name];
    // Instances destroyed while parked (by a tear-down) are dropped on the way.
    std::erase_if(pool, [](const engine::Ref<PoolObject>& r) { return !r; });

    PoolObject* po = nullptr;
    if (!pool.empty()) {
        // Returns go to the back and fetches come from the front, so the longest parked instance
        // is reused first. The purge above guarantees that this reference is alive.
        po = pool.front().Get();
        pool.erase(pool.begin());
        if (po->SetActive) po->gameObject()->SetActive(true);
        // Called even for a null parent, because a parked instance sits under the pool holder and
        // has to leave it. A new instance has no parent yet, so its branch can skip that case.
        Attach(po->gameObject(), parent);
    } else {
        auto prefab = engine::Resources::LoadPrefab(path);
        if (!prefab) throw std::runtime_error("CreatPoolObject error dont find : ->" + path + "<-");
        engine::GameObject* go = engine::Instantiate(prefab, nullptr, false);
        // The return path derives its pool key from the object's name, so this name decides where
        // the instance is parked later.
        go->SetName(prefab->name());
        po = go->GetComponent<PoolObject>();
        if (!po) {
            // The instance is already in the scene at this point and would be left behind by the
            // throw.
            engine::DestroyImmediate(go);
            throw std::runtime_error("CreatPoolObject error : ->" + path + "<- not is PoolObject !");
        }
        // Runs once in an instance's life, before activation; OnFetch below runs on each fetch,
        // reused or new.
        po->OnCreate();
        if (parent) Attach(go, parent);
        go->SetActive(true);
    }
    // Makes delayed returns asked for by an earlier taker stale.
    ++po->m_poolGeneration;
    po->OnFetch();
    return po->gameObject();
}

void SceneObjectManager::DestroyPoolObject(engine::GameObject* instance) {
    if (!instance) throw std::runtime_error("DestroyPoolObject:-> the instance is null");
    // The key is the current name without "(Clone)", so "Coin(Clone)" is parked under "Coin".
    const std::string name = StringUtils::Replace(instance->name(), "(Clone)", "");
    auto* po = instance->GetComponent<PoolObject>();
    if (!po) throw std::runtime_error("DestroyPoolObject:-> ->" + instance->name() + "<- not is PoolObject !");
    auto& pool = State().s_objectPool_new[name];
    const engine::Ref<PoolObject> ref(po);
    // A parked instance renamed by someone waits under its old name: look in
    // every pool, so one instance is never handed to two takers.
    for (auto& [other, list] : State().s_objectPool_new)
        for (auto& r : list)
            if (r == ref) throw std::runtime_error("DestroyPoolObject:-> Repeat Destroy SceneObject !" + instance->name());
    pool.push_back(ref);
    ++po->m_poolGeneration;
    // An instance that stays active is hidden by distance instead. GetPoolObject sets no position,
    // so placing it again is up to OnFetch or the taker.
    if (po->SetActive) instance->SetActive(false);
    else instance->transform()->SetPosition(s_OutOfRange);
    po->OnRecycle();
    instance->SetName(name);
    Attach(instance, PoolParent()->transform());
}

// The reference and the generation are captured now and checked when the delay ends. Say the
// generation is 5 now: an early return makes it 6 and a new fetch 7, so the late callback sees 7
// instead of 5 and leaves the new taker's instance alone. An instance destroyed meanwhile, or null
// from the start, is skipped without an error.
void SceneObjectManager::DestroyPoolObject(engine::GameObject* instance, float seconds) {
    engine::Ref<engine::GameObject> ref(instance);
    // An instance without a pool component fails when the return is due, as an
    // immediate return would.
    auto* po = instance ? instance->GetComponent<PoolObject>() : nullptr;
    const std::optional<std::uint64_t> asked = po ? std::optional(po->m_poolGeneration) : std::nullopt;
    Timer::DelayCallBack(seconds, [ref, asked] {
        auto* go = ref.Get();
        if (!go) return;
        if (asked) {
            auto* now = go->GetComponent<PoolObject>();
            if (!now || now->m_poolGeneration != *asked) return;
        }
        // Anything thrown here is caught and logged by the timer, so the caller of the delayed
        // return doesn't see it.
        DestroyPoolObject(go);
    });
}

std::size_t SceneObjectManager::PoolCount(const std::string& name) {
    auto& st = State();
    // Looks up with find, since indexing would create an empty pool for each name asked about.
    // Destroyed instances still listed are left out of the count.
    auto it = st.s_objectPool_new.find(name);
    if (it == st.s_objectPool_new.end()) return 0;
    return static_cast<std::size_t>(std::count_if(it->second.begin(), it->second.end(), [](auto& r) { return bool(r); }));
}
