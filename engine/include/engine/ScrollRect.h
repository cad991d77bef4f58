#pragma once
// A scroll view: dragging moves `content` inside `viewport`. Clamped keeps the
// content's edges at the viewport's; elastic lets it be pulled past them with
// growing resistance and springs it back; unrestricted lets it go anywhere.
// Released with inertia, it glides on and slows by decelerationRate per
// second. Runs in LateUpdate on unscaled time.
#include <string>

#include "engine/Delegate.h"
#include "engine/EventSystem.h"
#include "engine/Rect.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"

namespace engine {

class RectTransform;
class Scrollbar;

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    // Takes its listeners off the scrollbars, which may outlive it.
    ~ScrollRect() override;

    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* c) { content_ = Ref<RectTransform>(c); }
    // The visible area; the scroll rect's own rect when none is set.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* v) { viewport_ = Ref<RectTransform>(v); }
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    Scrollbar* horizontalScrollbar() const { return hBar_.Get(); }
    void SetHorizontalScrollbar(Scrollbar* s);
    Scrollbar* verticalScrollbar() const { return vBar_.Get(); }
    void SetVerticalScrollbar(Scrollbar* s);

    // Canvas units per second.
    Vec2 velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }

    // 0 shows the content's left (bottom) edge, 1 its right (top) edge.
    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vec2 v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);

    Delegate<Vec2> onValueChanged;
    bool dragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
        Vec2 center() const { return (min + max) * 0.5f; }
    };
    Bounds ViewBounds() const;
    Bounds ContentBounds() const;
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentAnchoredPosition(Vec2 p);
    void SetNormalized(float value, int axis);
    float Normalized(int axis) const;
    void UpdateScrollbars();

    Ref<RectTransform> content_, viewport_;
    Ref<Scrollbar> hBar_, vBar_;
    std::string contentPath_, viewportPath_, hBarPath_, vBarPath_;
    std::uint64_t hBarHook_ = 0, vBarHook_ = 0;
    Vec2 velocity_;
    bool dragging_ = false;
    Vec2 pointerStartLocal_, contentStartPosition_;
    Vec2 prevPosition_;
    bool havePrev_ = false;
    Vec2 lastNormalized_{-1, -1};
    bool updatingBars_ = false;
};

}  // namespace engine
