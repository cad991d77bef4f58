#pragma once
// Internal: the UI's part of the frame, shared by the frame renderer and the
// event system.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Render.h"

namespace engine {
class Canvas;
class Graphic;
class Runtime;
class Camera;
}  // namespace engine

namespace engine::ui {

// Places root canvases for the screen and lays out every UI tree, unless that
// was already done this frame after LateUpdate.
void PrepareFrame();
// Draws one canvas (a root or a nested canvas with its own sorting) with
// everything under it that does not belong to another such canvas.
void DrawCanvas(Canvas& canvas, DrawContext& ctx);

struct Target {
    Graphic* graphic;
    Canvas* canvas;  // the sorting canvas
    const Camera* camera;
};
// Raycast targets of every enabled canvas, topmost first.
std::vector<Target> RaycastTargets();
// The topmost target that a screen point hits, if any (RaycastTargets'
// first hit, without building the whole list). The last answer is reused
// while the point, the raycast generation and the screen, cameras and masks
// it read are the same.
std::optional<Target> FirstRaycastHit(Vec2 screenPoint);
// Goes up with every ui::NoteRaycastInput.
std::uint64_t RaycastGeneration();
// A raycast filter whose inputs are not versioned was asked: the raycast that
// asked it is not reused.
void NoteUntrackedRaycastInput();

// Object by path from `from` ("" is `from`; "../X" goes up first).
GameObject* ResolvePath(GameObject* from, const std::string& path);

}  // namespace engine::ui
