#pragma once
// Internal: how the UI learns that a layout input changed, so that a frame lays
// out only the UI trees that need it.
//
// What a layout reads: rect sizes, anchors and pivots; which children a rect
// has, in which order, and which are active; the layout components, their
// enabled flags and fields; texts and image sizes. Every setter of those marks
// the root canvas above the object; the fields of layout components (public,
// so no setter sees them) are compared once a frame. The layout pass itself
// marks nothing: what it sets is its own result.
namespace engine {
class Behaviour;
class Transform;
}  // namespace engine

namespace engine::ui {

// The root canvas above `t` (itself included) lays out again. Cheap for
// objects outside the UI: only a RectTransform leads to a canvas. Counts as a
// raycast input too (ui::NoteRaycastInput).
void MarkLayoutDirty(const Transform* t);
// The same for what only a layout reads (a text's or image's wanted size),
// which moves no rect until the layout pass does.
void MarkLayoutOnly(const Transform* t);

// While alive, marks are ignored: a layout pass is running.
class LayoutPassScope {
public:
    LayoutPassScope();
    ~LayoutPassScope();
    LayoutPassScope(const LayoutPassScope&) = delete;
    LayoutPassScope& operator=(const LayoutPassScope&) = delete;
};

// Layout components register while they exist; CheckLayoutParams compares each
// one's fields with what the last check saw and marks those that changed.
void WatchLayoutParams(const Behaviour* b);
void UnwatchLayoutParams(const Behaviour* b);
void CheckLayoutParams();

}  // namespace engine::ui
