#include "engine/Layout.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "engine/RectTransform.h"

namespace engine {
namespace {

template <class T>
T* Enabled(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
    return nullptr;
}

void LoadOffset(const nlohmann::json& p, RectOffset& o) {
    auto* v = props::Find(p, "padding");
    if (!v) return;
    if (v->is_number()) {
        o.left = o.right = o.top = o.bottom = v->get<int>();
    } else if (v->is_array() && v->size() == 4) {
        o = {(*v)[0].get<int>(), (*v)[1].get<int>(), (*v)[2].get<int>(), (*v)[3].get<int>()};
    } else if (v->is_object()) {
        o.left = v->value("left", 0);
        o.right = v->value("right", 0);
        o.top = v->value("top", 0);
        o.bottom = v->value("bottom", 0);
    } else {
        throw std::runtime_error("padding: expected a number, [left, right, top, bottom] or an object");
    }
}

const std::initializer_list<std::pair<const char*, TextAnchor>> kAnchors = {
    {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};

float Axis(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

// ---- LayoutUtility --------------------------------------------------------------------

float LayoutUtility::GetMinSize(const RectTransform* rt, int axis) {
    if (!rt) return 0;
    const GameObject* go = rt->gameObject();
    if (auto* le = Enabled<LayoutElement>(go)) {
        const float v = axis == 0 ? le->minWidth : le->minHeight;
        if (v >= 0) return v;
    }
    float v = 0;
    if (auto* g = Enabled<LayoutGroup>(go)) v = std::max(v, g->MinSize(axis));
    if (auto* img = Enabled<Image>(go)) v = std::max(v, axis == 0 ? img->minWidth() : img->minHeight());
    return v;
}

float LayoutUtility::GetPreferredSize(const RectTransform* rt, int axis) {
    if (!rt) return 0;
    const GameObject* go = rt->gameObject();
    const float mn = GetMinSize(rt, axis);
    if (auto* le = Enabled<LayoutElement>(go)) {
        const float v = axis == 0 ? le->preferredWidth : le->preferredHeight;
        if (v >= 0) return std::max(mn, v);
    }
    float v = 0;
    if (auto* g = Enabled<LayoutGroup>(go)) v = std::max(v, g->PreferredSize(axis));
    if (auto* t = Enabled<Text>(go)) v = std::max(v, axis == 0 ? t->preferredWidth() : t->preferredHeight());
    if (auto* img = Enabled<Image>(go)) v = std::max(v, axis == 0 ? img->preferredWidth() : img->preferredHeight());
    return std::max(mn, v);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rt, int axis) {
    if (!rt) return 0;
    const GameObject* go = rt->gameObject();
    if (auto* le = Enabled<LayoutElement>(go)) {
        const float v = axis == 0 ? le->flexibleWidth : le->flexibleHeight;
        if (v >= 0) return v;
    }
    if (auto* g = Enabled<LayoutGroup>(go)) return g->FlexibleSize(axis);
    return 0;
}

// ---- LayoutGroup ----------------------------------------------------------------------

RectTransform* LayoutGroup::Rect() const { return dynamic_cast<RectTransform*>(transform()); }

std::vector<RectTransform*> LayoutGroup::Children() const {
    std::vector<RectTransform*> out;
    Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        auto* c = dynamic_cast<RectTransform*>(t->GetChild(i));
        if (!c || !c->gameObject()->activeSelf()) continue;
        if (auto* le = Enabled<LayoutElement>(c->gameObject()); le && le->ignoreLayout) continue;
        out.push_back(c);
    }
    return out;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
    const float available = Axis(Rect()->rect().size(), axis);
    const float surplus = available - required;
    return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) {
    SetChildAlongAxis(child, axis, pos, Axis(child->sizeDelta(), axis));
}

void LayoutGroup::Load(const nlohmann::json& p) {
    LoadOffset(p, padding);
    props::GetEnum(p, "childAlignment", childAlignment, kAnchors);
}

// ---- horizontal and vertical groups ---------------------------------------------------

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis, bool control, bool expand, float& min,
                                                 float& pref, float& flex) const {
    if (!control) {
        min = pref = Axis(child->sizeDelta(), axis);
        flex = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        pref = LayoutUtility::GetPreferredSize(child, axis);
        flex = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (expand) flex = std::max(flex, 1.0f);
}

HorizontalOrVerticalLayoutGroup::Totals HorizontalOrVerticalLayoutGroup::Calc(int axis) const {
    const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool alongOther = vertical_ != (axis == 1);
    float tMin = pad, tPref = pad, tFlex = 0;
    auto kids = Children();
    for (auto* c : kids) {
        float mn, pf, fx;
        ChildSizes(c, axis, control, expand, mn, pf, fx);
        if (alongOther) {
            tMin = std::max(mn + pad, tMin);
            tPref = std::max(pf + pad, tPref);
            tFlex = std::max(fx, tFlex);
        } else {
            tMin += mn + spacing;
            tPref += pf + spacing;
            tFlex += fx;
        }
    }
    if (!alongOther && !kids.empty()) {
        tMin -= spacing;
        tPref -= spacing;
    }
    return {tMin, std::max(tMin, tPref), tFlex};
}

float HorizontalOrVerticalLayoutGroup::MinSize(int axis) const { return Calc(axis).min; }
float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const { return Calc(axis).preferred; }
float HorizontalOrVerticalLayoutGroup::FlexibleSize(int axis) const { return Calc(axis).flexible; }

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    RectTransform* self = Rect();
    if (!self) return;
    const float size = Axis(self->rect().size(), axis);
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float alignment = AlignmentOnAxis(axis);
    const bool alongOther = vertical_ != (axis == 1);
    const float inner = size - (axis == 0 ? padding.horizontal() : padding.vertical());
    auto kids = Children();
    if (reverseArrangement) std::reverse(kids.begin(), kids.end());
    if (alongOther) {
        for (auto* c : kids) {
            float mn, pf, fx;
            ChildSizes(c, axis, control, expand, mn, pf, fx);
            const float required = std::clamp(inner, mn, fx > 0 ? size : pf);
            const float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(c, axis, start, required);
            } else {
                const float offsetInCell = (required - Axis(c->sizeDelta(), axis)) * alignment;
                SetChildAlongAxis(c, axis, start + offsetInCell);
            }
        }
        return;
    }
    const Totals t = Calc(axis);
    float pos = axis == 0 ? padding.left : padding.top;
    float flexMul = 0;
    const float surplus = size - t.preferred;
    if (surplus > 0) {
        if (t.flexible == 0) pos = StartOffset(axis, t.preferred - (axis == 0 ? padding.horizontal() : padding.vertical()));
        else flexMul = surplus / t.flexible;
    }
    float lerp = 0;
    if (t.min != t.preferred) lerp = std::clamp((size - t.min) / (t.preferred - t.min), 0.0f, 1.0f);
    for (auto* c : kids) {
        float mn, pf, fx;
        ChildSizes(c, axis, control, expand, mn, pf, fx);
        const float childSize = mn + (pf - mn) * lerp + fx * flexMul;
        if (control) {
            SetChildAlongAxis(c, axis, pos, childSize);
        } else {
            const float offsetInCell = (childSize - Axis(c->sizeDelta(), axis)) * alignment;
            SetChildAlongAxis(c, axis, pos + offsetInCell);
        }
        pos += childSize + spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::Load(const nlohmann::json& p) {
    LayoutGroup::Load(p);
    props::Get(p, "spacing", spacing);
    props::Get(p, "childForceExpandWidth", childForceExpandWidth);
    props::Get(p, "childForceExpandHeight", childForceExpandHeight);
    props::Get(p, "childControlWidth", childControlWidth);
    props::Get(p, "childControlHeight", childControlHeight);
    props::Get(p, "reverseArrangement", reverseArrangement);
}

// ---- grid ------------------------------------------------------------------------------

void GridLayoutGroup::CellCounts(int& cx, int& cy, int n) const {
    const Vec2 size = Rect()->rect().size();
    cx = cy = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cx = std::max(1, constraintCount);
        cy = n > cx ? (n + cx - 1) / cx : 1;
    } else if (constraint == Constraint::FixedRowCount) {
        cy = std::max(1, constraintCount);
        cx = n > cy ? (n + cy - 1) / cy : 1;
    } else {
        cx = cellSize.x + spacing.x <= 0
                 ? 1 << 30
                 : std::max(1, static_cast<int>(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        cy = cellSize.y + spacing.y <= 0
                 ? 1 << 30
                 : std::max(1, static_cast<int>(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) / (cellSize.y + spacing.y))));
    }
}

float GridLayoutGroup::MinSize(int axis) const {
    const int n = static_cast<int>(Children().size());
    if (axis == 0) {
        int cols = 1;
        if (constraint == Constraint::FixedColumnCount) cols = constraintCount;
        else if (constraint == Constraint::FixedRowCount) cols = (n + constraintCount - 1) / std::max(1, constraintCount);
        return padding.horizontal() + (cellSize.x + spacing.x) * cols - spacing.x;
    }
    int rows = 1;
    if (constraint == Constraint::FixedColumnCount) rows = (n + constraintCount - 1) / std::max(1, constraintCount);
    else if (constraint == Constraint::FixedRowCount) rows = constraintCount;
    else {
        const float width = Rect()->rect().width;
        const int cols = std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        rows = (n + cols - 1) / cols;
    }
    return padding.vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
}

float GridLayoutGroup::PreferredSize(int axis) const {
    if (axis == 0 && constraint == Constraint::Flexible) {
        const int n = static_cast<int>(Children().size());
        const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        return padding.horizontal() + (cellSize.x + spacing.x) * cols - spacing.x;
    }
    return MinSize(axis);
}

void GridLayoutGroup::SetLayout(int axis) {
    // Cells are placed once both sizes are known, in the vertical pass.
    if (axis == 0) return;
    auto kids = Children();
    const int n = static_cast<int>(kids.size());
    if (n == 0) return;
    int cx, cy;
    CellCounts(cx, cy, n);
    const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    int perMain, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMain = cx;
        actualX = std::clamp(cx, 1, n);
        actualY = std::clamp(cy, 1, (n + perMain - 1) / perMain);
    } else {
        perMain = cy;
        actualY = std::clamp(cy, 1, n);
        actualX = std::clamp(cx, 1, (n + perMain - 1) / perMain);
    }
    const Vec2 required{actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y};
    const Vec2 start{StartOffset(0, required.x), StartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == Axis::Horizontal) {
            px = i % perMain;
            py = i / perMain;
        } else {
            px = i / perMain;
            py = i % perMain;
        }
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        SetChildAlongAxis(kids[static_cast<std::size_t>(i)], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
        SetChildAlongAxis(kids[static_cast<std::size_t>(i)], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
    }
}

void GridLayoutGroup::Load(const nlohmann::json& p) {
    LayoutGroup::Load(p);
    props::Get(p, "cellSize", cellSize);
    props::Get(p, "spacing", spacing);
    props::GetEnum(p, "startCorner", startCorner,
                   {{"UpperLeft", Corner::UpperLeft}, {"UpperRight", Corner::UpperRight},
                    {"LowerLeft", Corner::LowerLeft}, {"LowerRight", Corner::LowerRight}});
    props::GetEnum(p, "startAxis", startAxis, {{"Horizontal", Axis::Horizontal}, {"Vertical", Axis::Vertical}});
    props::GetEnum(p, "constraint", constraint,
                   {{"Flexible", Constraint::Flexible}, {"FixedColumnCount", Constraint::FixedColumnCount},
                    {"FixedRowCount", Constraint::FixedRowCount}});
    props::Get(p, "constraintCount", constraintCount);
}

// ---- elements and fitters ----------------------------------------------------------------

void LayoutElement::Load(const nlohmann::json& p) {
    props::Get(p, "ignoreLayout", ignoreLayout);
    props::Get(p, "minWidth", minWidth);
    props::Get(p, "minHeight", minHeight);
    props::Get(p, "preferredWidth", preferredWidth);
    props::Get(p, "preferredHeight", preferredHeight);
    props::Get(p, "flexibleWidth", flexibleWidth);
    props::Get(p, "flexibleHeight", flexibleHeight);
}

void ContentSizeFitter::Load(const nlohmann::json& p) {
    const std::initializer_list<std::pair<const char*, FitMode>> modes = {
        {"Unconstrained", FitMode::Unconstrained}, {"MinSize", FitMode::MinSize}, {"PreferredSize", FitMode::PreferredSize}};
    props::GetEnum(p, "horizontalFit", horizontalFit, modes);
    props::GetEnum(p, "verticalFit", verticalFit, modes);
}

// ---- the pass ------------------------------------------------------------------------------

namespace {

void LayoutAxis(RectTransform* rt, int axis) {
    GameObject* go = rt->gameObject();
    if (!go->activeSelf()) return;
    if (auto* f = Enabled<ContentSizeFitter>(go)) {
        const auto mode = axis == 0 ? f->horizontalFit : f->verticalFit;
        if (mode != ContentSizeFitter::FitMode::Unconstrained) {
            const float size = mode == ContentSizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                                          : LayoutUtility::GetPreferredSize(rt, axis);
            rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
        }
    }
    if (auto* g = Enabled<LayoutGroup>(go)) g->SetLayout(axis);
    for (int i = 0; i < rt->childCount(); ++i)
        if (auto* c = dynamic_cast<RectTransform*>(rt->GetChild(i))) LayoutAxis(c, axis);
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    LayoutAxis(root, 0);
    LayoutAxis(root, 1);
}

}  // namespace engine
