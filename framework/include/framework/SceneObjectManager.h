#pragma once
// Scene objects from templates, plainly or from per-template pools of reusable
// instances. A pool is keyed by the template's name, the last "/"-separated
// part of its resource path, so "FXPre/A" and "GameScene/GameObj/A" share one.
// Returned instances wait under the persistent holder "ObjectPool" and survive
// scene changes; the oldest is reused first.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Resources.h"

// Base of every pooled component.
class PoolObject : public engine::Behaviour {
public:
    // true: the pool switches the object off when it is returned and on when
    // taken; false: it stays active and is parked far away instead.
    bool SetActive = true;

    virtual void OnCreate() {}         // when the instance is made
    virtual void OnFetch() {}          // each time it is handed to a taker
    virtual void OnRecycle() {}        // each time it is returned
    virtual void OnObjectDestroy() {}  // when its pool goes

    void Load(const nlohmann::json& props) override;

    // Changes each time the instance is taken from or returned to its pool, so
    // a timed return can tell the taking it was asked for from a later one.
    std::uint64_t PoolGeneration() const { return m_poolGeneration; }

private:
    friend class SceneObjectManager;
    std::uint64_t m_poolGeneration = 0;
};

class SceneObjectManager {
public:
    static constexpr engine::Vec3 s_OutOfRange{9000, 9000, 9000};

    // An instance of the template at the path, named exactly like the
    // template, under parent (keeping its world position) or at the top level.
    // A missing template throws "CreateSceneObject error dont find :" + path.
    static engine::GameObject* CreateObject(const std::string& path, engine::Transform* parent = nullptr);
    // A null template throws "CreateSceneObject error : l_template  is null".
    static engine::GameObject* CreateObject(const std::shared_ptr<const engine::Prefab>& prefab,
                                            engine::Transform* parent = nullptr);

    // Takes the oldest free instance of the template's pool, or makes one
    // (missing template: "CreatPoolObject error dont find : ->" + path + "<-";
    // no PoolObject on it: "CreatPoolObject error : ->" + path + "<- not is PoolObject !").
    static engine::GameObject* GetPoolObject(const std::string& path, engine::Transform* parent = nullptr);
    // Returns the instance to the pool of its name (without "(Clone)"); a
    // second return throws "DestroyPoolObject:-> Repeat Destroy SceneObject !" + name.
    static void DestroyPoolObject(engine::GameObject* instance);
    // The same after that many seconds of scaled time, if it still exists then
    // and has not been returned (and perhaps taken again) in the meantime: the
    // return acts only on the taking it was asked for.
    static void DestroyPoolObject(engine::GameObject* instance, float seconds);

    // The holder "ObjectPool" (made on first use, kept across scene changes).
    static engine::GameObject* PoolParent();
    // Free instances waiting in the pool of a template name.
    static std::size_t PoolCount(const std::string& name);
};
