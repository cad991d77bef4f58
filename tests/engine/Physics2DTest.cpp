/*
 * Checks which 2D collider a point hits. The tests place boxes and circles through two helpers or
 * a template, then ask either Physics2D, which searches the colliders in the world, or a single
 * collider's Contains. Among overlapping colliders the order of making decides, so the order of
 * the lines that create them matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Physics2D.h"
#include "engine/Resources.h"
#include "engine/Skeleton.h"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::GameObject;
using engine::Physics2D;
using engine::Vec2;

namespace {

class Physics : public testsupport::EngineTest {
protected:
    // The position is local to the parent, so a parent's move, turn and scale apply to the box;
    // without a parent it is the world position.
    BoxCollider2D* Box(const char* name, Vec2 at, Vec2 size, engine::Transform* parent = nullptr) {
        auto* go = GameObject::Create(name, parent);
        go->transform()->SetLocalPosition({at.x, at.y, 0});
        auto* b = go->AddComponent<BoxCollider2D>();
        b->SetSize(size);
        return b;
    }
    CircleCollider2D* Circle(const char* name, Vec2 at, float r) {
        auto* go = GameObject::Create(name);
        go->transform()->SetLocalPosition({at.x, at.y, 0});
        auto* c = go->AddComponent<CircleCollider2D>();
        c->SetRadius(r);
        return c;
    }
};

TEST_F(Physics, TheLastMadeOfOverlappingCollidersIsOnTop) {
    auto* board = Box("Board", {0, 0}, {10, 10});
    auto* piece = Circle("Piece", {1, 1}, 0.5f);
    auto* hidden = Box("Hidden", {1, 1}, {1, 1});
    auto* off = Box("Off", {1, 1}, {1, 1});
    hidden->gameObject()->SetActive(false);
    off->SetEnabled(false);

    // Hidden and Off were made later and cover this point as well, but an inactive object and a
    // disabled collider don't count.
    EXPECT_EQ(Physics2D::OverlapPoint({1.2f, 1.2f}), piece);
    EXPECT_EQ(Physics2D::OverlapPointAll({1.2f, 1.2f}), (std::vector<Collider2D*>{piece, board}));
    // Each axis is 0.45 from the circle's centre, but the distance is about 0.64, more than the
    // radius of 0.5.
    EXPECT_EQ(Physics2D::OverlapPoint({1.45f, 1.45f}), board);  // outside the circle, inside its box
    EXPECT_EQ(Physics2D::OverlapPoint({5, 5}), board);            // edges count
    EXPECT_EQ(Physics2D::OverlapPoint({5.01f, 0}), nullptr);

    off->SetEnabled(true);
    // Being disabled did not cost it its place: made last, it is on top once enabled.
    EXPECT_EQ(Physics2D::OverlapPoint({1.2f, 1.2f}), off);
    engine::DestroyImmediate(off->gameObject());
    // Destroys the collider component, not its object.
    engine::DestroyImmediate(piece);
    EXPECT_EQ(Physics2D::OverlapPoint({1.2f, 1.2f}), board);
}

TEST_F(Physics, WorldTransformsShapeTheColliders) {
    // A 2 x 1 box under a parent scaled by 2 and turned a quarter: 2 wide, 4 tall.
    auto* parent = GameObject::Create("Parent")->transform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 1});
    parent->SetLocalEulerAngles({0, 0, 90});
    auto* box = Box("Box", {0, 0}, {2, 1}, parent);
    struct Row {
        Vec2 p;
        bool inside;
    };
    // The box spans x from 9 to 11 and y from -2 to 2.
    for (const Row& r : {Row{{10, 1.9f}, true}, Row{{10.9f, 0}, true}, Row{{11.1f, 0}, false}, Row{{10, 2.1f}, false}}) {
        SCOPED_TRACE(r.p.x * 100 + r.p.y);
        EXPECT_EQ(box->Contains(r.p), r.inside);
    }
    // The offset is in local units, so it scales and turns too.
    box->SetOffset({1, 0});
    // The offset (1, 0) doubles and turns into (0, 2), so the box now spans y from 0 to 4.
    EXPECT_TRUE(box->Contains({10, 3.9f}));
    EXPECT_FALSE(box->Contains({10, -0.1f}));

    // A circle grows with the larger scale; a flat object has no area.
    auto* c = Circle("C", {0, 0}, 1);
    c->transform()->SetLocalScale({3, 1, 1});
    // The scale of 3 is along x, yet the radius is 3 along y too.
    EXPECT_TRUE(c->Contains({0, 2.9f}));
    EXPECT_FALSE(c->Contains({0, 3.1f}));
    c->transform()->SetLocalScale({0, 1, 1});
    EXPECT_FALSE(c->Contains({0, 0}));
}

TEST_F(Physics, TemplatesSetSizesOffsetsAndEnabled) {
    engine::RegisterAnimationComponents();
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->root = nlohmann::json::parse(R"({
        "name": "Button", "position": [3, 0, 0],
        "components": [ { "type": "BoxCollider2D", "size": [2, 2], "offset": [1, 0] },
                        { "type": "CircleCollider2D", "radius": 5, "enabled": false } ] })");
    auto* go = engine::Instantiate(prefab);
    auto* box = go->GetComponent<BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), (Vec2{2, 2}));
    // The centre is 3 + 1 = 4, so the box spans x from 3 to 5.
    EXPECT_EQ(Physics2D::OverlapPoint({4.9f, 0}), box);
    EXPECT_EQ(Physics2D::OverlapPoint({1, 0}), nullptr);  // only the disabled circle reaches here
    EXPECT_FALSE(go->GetComponent<CircleCollider2D>()->enabled());

    // The size must be a pair; a bare number is refused. The prefab is changed in place and built
    // again.
    prefab->root["components"][0]["size"] = 3;
    EXPECT_THROW(engine::Instantiate(prefab), engine::TemplateError);
}

}  // namespace
