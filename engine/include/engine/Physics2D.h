#pragma once
// 2D point queries against box and circle colliders. No simulation: colliders
// only answer "is this world point on me", on their object's world transform
// (position, z rotation and scale; a circle's radius grows with the larger of
// the x and y scales, and a zero scale on either axis makes a collider empty).
//
// Which collider is on top: among those that contain the point, the one made
// last. Templates build children after their parents, so a later window's or a
// child's collider wins over what lies under it.
#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {

class Runtime;

class Collider2D : public Behaviour {
public:
    Collider2D();
    ~Collider2D() override;

    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 o) { offset_ = o; }

    // Whether the world point lies on the collider (edges count), whatever its
    // enabled and active state.
    virtual bool Contains(Vec2 worldPoint) const = 0;
    // Counted by enabled colliders on active objects only.
    bool Queryable() const;

    void Load(const nlohmann::json& props) override;  // "offset", "enabled"

private:
    Vec2 offset_{};
};

class BoxCollider2D final : public Collider2D {
public:
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s) { size_ = s; }
    bool Contains(Vec2 worldPoint) const override;
    void Load(const nlohmann::json& props) override;  // also "size"

private:
    Vec2 size_{1, 1};
};

class CircleCollider2D final : public Collider2D {
public:
    float radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; }
    bool Contains(Vec2 worldPoint) const override;
    void Load(const nlohmann::json& props) override;  // also "radius"

private:
    float radius_ = 0.5f;
};

class Physics2D {
public:
    // The topmost queryable collider at the point, or null.
    static Collider2D* OverlapPoint(Vec2 worldPoint);
    // Every queryable collider at the point, topmost first.
    static std::vector<Collider2D*> OverlapPointAll(Vec2 worldPoint);
};

// The runtime's colliders in the order they were made: rt.Service<ColliderSet>().
class ColliderSet {
public:
    explicit ColliderSet(Runtime&) {}
    void Add(ObjectId id) { ids_.push_back(id); }
    void Remove(ObjectId id);
    const std::vector<ObjectId>& ids() const { return ids_; }

private:
    std::vector<ObjectId> ids_;
};

}  // namespace engine
