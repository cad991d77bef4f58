#pragma once
// A runtime with the drawing and UI components registered, and helpers that
// build small UI trees in code. The canvas uses constant pixel size, so canvas
// units are screen pixels (540 x 960, origin bottom-left).
#include <cstddef>
#include <functional>
#include <string>

#include "EngineFixture.h"
#include "engine/Input.h"
#include "engine/Presentation.h"
#include "engine/UI.h"

namespace testsupport {

class UITest : public EngineTest {
protected:
    void SetUp() override {
        engine::RegisterPresentationComponents();
        EngineTest::SetUp();
    }

    engine::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        auto* c = go->AddComponent<engine::Canvas>();
        c->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
        c->SetSortingOrder(sortingOrder);
        engine::Canvas::ForceUpdateCanvases();
        return c;
    }

    // A rect with its pivot at `centre` (parent-centre anchors), `size` wide.
    static engine::RectTransform* MakeRect(engine::Transform* parent, const std::string& name, engine::Vec2 centre,
                                           engine::Vec2 size) {
        auto* go = engine::GameObject::Create(name, parent);
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetAnchoredPosition(centre);
        rt->SetSizeDelta(size);
        return rt;
    }

    static engine::Button* MakeButton(engine::Transform* parent, const std::string& name, engine::Vec2 centre,
                                      engine::Vec2 size, int* clicks) {
        auto* rt = MakeRect(parent, name, centre, size);
        rt->gameObject()->AddComponent<engine::Image>();
        auto* b = rt->gameObject()->AddComponent<engine::Button>();
        if (clicks) b->onClick.Add([clicks] { ++*clicks; });
        return b;
    }

    // Screen point of a canvas-centre offset (the canvas is centred on the screen).
    static engine::Vec2 At(engine::Vec2 canvasOffset) { return {270 + canvasOffset.x, 480 + canvasOffset.y}; }

    // A change to the UI, a frame, and what should be under a point then.
    struct Step {
        const char* what;
        std::function<void()> change;
        engine::Vec2 at;  // canvas offset
        const char* expected;
    };
    template <std::size_t N, class Check>
    void PlaySteps(const Step (&steps)[N], Check check) {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            s.change();
            rt().Step(1);
            check(s);
        }
    }
};

}  // namespace testsupport
