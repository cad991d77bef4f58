#pragma once
// The three singleton bases. Every instance lives for one runtime: tearing the
// runtime down resets them all, so a test can start the game again.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Runtime.h"

class SingletonException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The readable (demangled) full name of a type.
std::string TypeFullName(const std::type_info& type);

// First active component of type T in the loaded scene, or null.
template <class T>
T* FindObjectOfType() {
    auto* rt = engine::Runtime::Current();
    if (!rt) return nullptr;
    for (auto& root : rt->roots())
        if (T* t = root->GetComponentInChildren<T>(false)) return t;
    return nullptr;
}

void LogSingletonMissing(const std::string& typeName);

// Base of plain managers: one T, made with its parameterless constructor on
// first use of Instance, then its Init runs. The instance is stored only after
// Init returns, so Init must not reach Instance of its own class (that throws
// SingletonException instead of recursing).
template <class T>
class Singleton {
public:
    static T& Instance() {
        if (!s_Instance) {
            if (s_creating)
                throw SingletonException("This " + TypeFullName(typeid(T)) +
                                         " Singleton Instance is still being made: its Init reached Instance");
            s_creating = true;
            std::unique_ptr<T> made;
            try {
                made = std::make_unique<T>();
                made->Init();
            } catch (...) {
                s_creating = false;
                throw;
            }
            s_creating = false;
            s_Instance = std::move(made);
            engine::RegisterTeardown([] { s_Instance.reset(); });
        }
        return *s_Instance;
    }
    static bool HasInstance() { return s_Instance != nullptr; }

    virtual ~Singleton() = default;
    // Loads what the manager needs when it is made.
    virtual void Init() {}

protected:
    // A second T while one exists throws.
    Singleton() {
        if (s_Instance)
            throw SingletonException("This " + TypeFullName(typeid(T)) + " Singleton Instance is not null !!!");
    }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline std::unique_ptr<T> s_Instance;
    static inline bool s_creating = false;
};

// Base of a scene component found in the loaded scene. A duplicate (one that
// Instance does not return) removes itself when it wakes; with isDontDestroy
// the instance's object stays across scene changes. Derived classes put their
// wake-up code in OnAwake.
template <class T>
class SceneSingleton : public engine::Behaviour {
public:
    bool isDontDestroy = false;

    static T* Instance() {
        if (!s_instance) {
            T* found = FindObjectOfType<T>();
            Remember(found);
            if (!found) LogSingletonMissing(TypeFullName(typeid(T)));
        }
        return s_instance.Get();
    }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() final {
        if (Instance() != static_cast<T*>(this)) {
            engine::Destroy(this);
            return;
        }
        if (isDontDestroy) engine::DontDestroyOnLoad(gameObject());
        OnAwake();
    }
    virtual void OnAwake() {}

private:
    static void Remember(T* t) {
        if (!s_registered) {
            s_registered = true;
            engine::RegisterTeardown([] {
                s_instance = nullptr;
                s_registered = false;
            });
        }
        s_instance = engine::Ref<T>(t);
    }
    static inline engine::Ref<T> s_instance;
    static inline bool s_registered = false;
};

template <class T>
void SceneSingleton<T>::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    if (auto it = props.find("isDontDestroy"); it != props.end() && it->is_boolean()) isDontDestroy = it->get<bool>();
}

// Base of a component that lives on one shared persistent object
// "[PersistentSingleton]"; a second T throws SingletonException.
template <class T>
class PersistentSingleton : public engine::Behaviour {
public:
    static T* Instance() {
        if (auto* p = s_Instance.Get()) return static_cast<T*>(p);
        engine::GameObject* holder = engine::GameObject::Find("[PersistentSingleton]");
        if (!holder) {
            holder = engine::GameObject::Create("[PersistentSingleton]");
            engine::DontDestroyOnLoad(holder);
        }
        return holder->AddComponent<T>();
    }

protected:
    PersistentSingleton() {
        if (s_Instance)
            throw SingletonException("This " + TypeFullName(typeid(T)) + " Singleton Instance is not null !!!");
        if (!s_registered) {
            s_registered = true;
            engine::RegisterTeardown([] {
                s_Instance = nullptr;
                s_registered = false;
            });
        }
        s_Instance = engine::Ref<engine::Behaviour>(this);
    }

private:
    static inline engine::Ref<engine::Behaviour> s_Instance;
    static inline bool s_registered = false;
};
