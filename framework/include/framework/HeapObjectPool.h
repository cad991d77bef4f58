#pragma once
// A per-type stack of reusable plain objects. Objects that implement
// IHeapObjectInterface hear when they are made, handed out and given back.
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/Runtime.h"

class IHeapObjectInterface {
public:
    virtual ~IHeapObjectInterface() = default;
    virtual void OnInit() {}
    virtual void OnPop() {}
    virtual void OnPush() {}
};

template <class T>
class HeapObjectPool {
public:
    // The most recently returned object, or a new one (OnInit); then OnPop.
    static std::unique_ptr<T> GetObject() {
        auto& pool = Pool();
        std::unique_ptr<T> obj;
        if (!pool.empty()) {
            obj = std::move(pool.back());
            pool.pop_back();
        } else {
            obj = std::make_unique<T>();
            if constexpr (std::is_base_of_v<IHeapObjectInterface, T>) obj->OnInit();
        }
        if constexpr (std::is_base_of_v<IHeapObjectInterface, T>) obj->OnPop();
        return obj;
    }
    static void PutObject(std::unique_ptr<T> obj) {
        if (!obj) return;
        if constexpr (std::is_base_of_v<IHeapObjectInterface, T>) obj->OnPush();
        Pool().push_back(std::move(obj));
    }
    static std::size_t Count() { return Pool().size(); }

private:
    static std::vector<std::unique_ptr<T>>& Pool() {
        if (!s_registered) {
            s_registered = true;
            engine::RegisterTeardown([] {
                s_pool.clear();
                s_registered = false;
            });
        }
        return s_pool;
    }
    static inline std::vector<std::unique_ptr<T>> s_pool;
    static inline bool s_registered = false;
};
