#pragma once
// Clips the world-space drawing of its object and everything under it (sprite
// renderers, particles, lines, skeletons) to a rectangle of the object's local
// space: a board shows its pieces only inside its frame, also while new ones
// slide in from above it. Canvases are not clipped (a Mask does that). A clip
// further down the tree replaces this one for its own part.
#include <nlohmann/json_fwd.hpp>

#include "engine/GameObject.h"
#include "engine/Rect.h"

namespace engine {

class RectClip2D : public Behaviour {
public:
    Rect rect() const { return rect_; }
    void SetRect(Rect r) { rect_ = r; }
    // "rect": [x, y, width, height] in local units.
    void Load(const nlohmann::json& props) override;

private:
    Rect rect_;
};

}  // namespace engine
