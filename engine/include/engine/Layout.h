#pragma once
// Automatic layout of UI children. Once a frame, after LateUpdate, each
// canvas is laid out: widths first, then heights (which may depend on
// widths, as wrapped text does), each pass top-down, where content size
// fitters size their own rect and layout groups place and size their children.
// LayoutRebuilder::ForceRebuildLayoutImmediate does it at once for a subtree.
#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// The fields of the layout components below may be set directly: the UI
// compares them once a frame and lays out again the trees where one changed.

// Sizes an element asks of its layout group; -1 leaves a value to the others.
class LayoutElement : public Behaviour {
public:
    LayoutElement();
    ~LayoutElement() override;
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    void Load(const nlohmann::json& props) override;
};

class LayoutGroup : public Behaviour {
public:
    LayoutGroup();
    ~LayoutGroup() override;
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // What the group asks of its own parent along an axis (0 x, 1 y).
    virtual float MinSize(int axis) const = 0;
    virtual float PreferredSize(int axis) const = 0;
    virtual float FlexibleSize(int axis) const = 0;
    // Places and sizes the children along an axis.
    virtual void SetLayout(int axis) = 0;

    void Load(const nlohmann::json& props) override;

protected:
    // Active children that take part in layout.
    std::vector<RectTransform*> Children() const;
    RectTransform* Rect() const;
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float AlignmentOnAxis(int axis) const;
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool childControlWidth = true, childControlHeight = true;
    bool reverseArrangement = false;

    float MinSize(int axis) const override;
    float PreferredSize(int axis) const override;
    float FlexibleSize(int axis) const override;
    void SetLayout(int axis) override;
    void Load(const nlohmann::json& props) override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    struct Totals {
        float min, preferred, flexible;
    };
    Totals Calc(int axis) const;
    Totals Sum(int axis) const;
    void ChildSizes(RectTransform* child, int axis, bool control, bool expand, float& min, float& pref, float& flex) const;
    bool vertical_;
    // Calc's answer during one axis of a layout pass.
    mutable std::uint64_t cachedPass_ = 0;
    mutable int cachedAxis_ = -1;
    mutable Totals cachedTotals_{};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize{100, 100};
    Vec2 spacing;
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    float MinSize(int axis) const override;
    float PreferredSize(int axis) const override;
    float FlexibleSize(int) const override { return 0; }
    void SetLayout(int axis) override;
    void Load(const nlohmann::json& props) override;

private:
    void CellCounts(int& x, int& y, int n) const;
};

class ContentSizeFitter : public Behaviour {
public:
    ContentSizeFitter();
    ~ContentSizeFitter() override;
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void Load(const nlohmann::json& props) override;
};

class LayoutUtility {
public:
    // What an element asks along an axis (0 x, 1 y), from its LayoutElement,
    // layout group, text or image.
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
};

class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform* root);
};

}  // namespace engine
