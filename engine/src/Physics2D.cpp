/*
 * Answers which 2D colliders cover a world point. Constructing a collider adds its id to the
 * current Runtime's ColliderSet, and destroying it removes the id. Queries walk those ids from
 * last to first, resolve each to an object, skip the ones that are not queryable, and leave the
 * geometry to the shape's Contains. Without a runtime or a set, a query finds nothing.
 */
#include "engine/Physics2D.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Runtime.h"

namespace engine {
namespace {

Vec2 ReadVec2(const nlohmann::json& j) {
    // Elements past the second are ignored.
    if (!j.is_array() || j.size() < 2) throw std::runtime_error("expected [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

}  // namespace

void ColliderSet::Remove(ObjectId id) {
    // Erasing keeps the remaining ids in order, which decides the order of query hits; an absent
    // id changes nothing.
    auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it != ids_.end()) ids_.erase(it);
}

Collider2D::Collider2D() {
    if (Runtime* rt = Runtime::Current()) rt->Service<ColliderSet>().Add(id());
}

Collider2D::~Collider2D() {
    if (Runtime* rt = Runtime::Current())
        if (auto* set = rt->FindService<ColliderSet>()) set->Remove(id());
}

bool Collider2D::Queryable() const {
    return gameObject() && enabled() && gameObject()->activeInHierarchy();
}

// Absent keys keep their current values. A malformed offset throws before enabled is applied.
void Collider2D::Load(const nlohmann::json& props) {
    if (auto it = props.find("offset"); it != props.end()) offset_ = ReadVec2(*it);
    if (auto it = props.find("enabled"); it != props.end()) SetEnabled(it->get<bool>());
}

bool BoxCollider2D::Contains(Vec2 p) const {
    const Transform* t = transform();
    const Vec3 s = t->lossyScale();
    // A zero scale has no inverse, so a flattened box contains nothing.
    if (s.x == 0 || s.y == 0) return false;
    const Vec3 local = t->InverseTransformPoint(Vec3{p.x, p.y, t->position().z});
    const float hx = std::abs(size_.x) / 2, hy = std::abs(size_.y) / 2;
    // Edges count as inside: size 2 with offset 1 accepts local x from 0 to 2.
    return std::abs(local.x - offset().x) <= hx && std::abs(local.y - offset().y) <= hy;
}

void BoxCollider2D::Load(const nlohmann::json& props) {
    Collider2D::Load(props);
    if (auto it = props.find("size"); it != props.end()) size_ = ReadVec2(*it);
}

bool CircleCollider2D::Contains(Vec2 p) const {
    const Transform* t = transform();
    const Vec3 s = t->lossyScale();
    if (s.x == 0 || s.y == 0) return false;
    const Vec3 centre = t->TransformPoint(Vec3{offset().x, offset().y, 0});
    // The larger axis scale wins, so the shape stays a circle: radius 0.5 at scale (2, -3) gives
    // 1.5.
    const float r = std::abs(radius_) * std::max(std::abs(s.x), std::abs(s.y));
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    return dx * dx + dy * dy <= r * r;
}

void CircleCollider2D::Load(const nlohmann::json& props) {
    Collider2D::Load(props);
    if (auto it = props.find("radius"); it != props.end()) radius_ = it->get<float>();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point) {
    std::vector<Collider2D*> hits;
    Runtime* rt = Runtime::Current();
    auto* set = rt ? rt->FindService<ColliderSet>() : nullptr;
    if (!set) return hits;
    const auto& ids = set->ids();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        // The cast is unchecked, so the set must hold only collider ids.
        auto* c = static_cast<Collider2D*>(detail::ResolveObject(*it));
        if (c && c->Queryable() && c->Contains(point)) hits.push_back(c);
    }
    return hits;
}

Collider2D* Physics2D::OverlapPoint(Vec2 point) {
    Runtime* rt = Runtime::Current();
    auto* set = rt ? rt->FindService<ColliderSet>() : nullptr;
    if (!set) return nullptr;
    const auto& ids = set->ids();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        auto* c = static_cast<Collider2D*>(detail::ResolveObject(*it));
        // Stops at the first hit, the same collider OverlapPointAll would list first.
        if (c && c->Queryable() && c->Contains(point)) return c;
    }
    return nullptr;
}

}  // namespace engine
