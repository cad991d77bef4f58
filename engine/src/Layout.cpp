/*
 * Sizes and places the UI rectangles of a tree in two top-down walks, the horizontal axis (0)
 * first and the vertical (1) second. At each active object the walk applies the size fitter, lets
 * the layout group place its children, then descends. Groups learn child sizes through SizesOf,
 * which asks a nested group in turn, so questions run down the tree and totals come back up.
 * Separately, layout components register on construction, and CheckLayoutParams hashes their
 * fields to mark changed ones dirty. The shared globals have no locking, so passes, checks and
 * component lifetimes must stay on one thread.
 */
#include "engine/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "LayoutDirty.h"
#include "Props.h"
#include "engine/RectTransform.h"

namespace engine {
namespace {

// > 0 while a layout pass runs one axis; lets groups keep their totals for
// that axis until the pass ends (what they sum does not change during it).
std::uint64_t g_axisPass = 0;
// Only ever goes up, so a number kept by a group from a finished pass cannot match a later one.
std::uint64_t g_axisPassCount = 0;
// Outside a pass this is false and Calc sums afresh on each call, since child sizes may then
// change between two calls.
bool g_inAxisPass = false;

}  // namespace

// The first enabled component of each kind the layout reads, found once per
// change of the object's components rather than on every question.
struct LayoutNode {
    // Returns a reference into the object's own cache, which a later call may refill in place. The
    // enabled state is read only while refilling, so switching a component on or off shows up here
    // once componentsVersion changes. Needs a non-null rt that has a game object.
    static const RectTransform::LayoutParts& Parts(const RectTransform* rt) {
        auto& p = rt->layoutParts_;
        const GameObject* go = rt->gameObject();
        if (p.valid && p.version == go->componentsVersion()) return p;
        p = {};
        p.valid = true;
        p.version = go->componentsVersion();
        for (auto& c : go->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || !b->enabled()) continue;
            // Each slot takes the first match in component order; later components of the same
            // kind are ignored.
            if (!p.element)
                if (auto* x = dynamic_cast<LayoutElement*>(b)) p.element = x;
            if (!p.group)
                if (auto* x = dynamic_cast<LayoutGroup*>(b)) p.group = x;
            if (!p.fitter)
                if (auto* x = dynamic_cast<ContentSizeFitter*>(b)) p.fitter = x;
            if (!p.text)
                if (auto* x = dynamic_cast<Text*>(b)) p.text = x;
            if (!p.image)
                if (auto* x = dynamic_cast<Image*>(b)) p.image = x;
        }
        return p;
    }
};

namespace {

const auto& PartsOf(const RectTransform* rt) { return LayoutNode::Parts(rt); }

// An absent key leaves the padding as it was, and a single number sets all four sides.
void LoadOffset(const nlohmann::json& p, RectOffset& o) {
    auto* v = props::Find(p, "padding");
    if (!v) return;
    if (v->is_number()) {
        o.left = o.right = o.top = o.bottom = v->get<int>();
    } else if (v->is_array() && v->size() == 4) {
        // The array order is left, right, top, bottom, not the clockwise order known from CSS.
        o = {(*v)[0].get<int>(), (*v)[1].get<int>(), (*v)[2].get<int>(), (*v)[3].get<int>()};
    } else if (v->is_object()) {
        // In the object form a side left out becomes 0 rather than keeping its earlier value.
        o.left = v->value("left", 0);
        o.right = v->value("right", 0);
        o.top = v->value("top", 0);
        o.bottom = v->value("bottom", 0);
    } else {
        throw std::runtime_error("padding: expected a number, [left, right, top, bottom] or an object");
    }
}

// At namespace scope the list's backing array lives as long as the program, so it can be handed
// out on every Load.
const std::initializer_list<std::pair<const char*, TextAnchor>> kAnchors = {
    {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};

float Axis(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }

// ---- watched fields ----

struct Watched {
    const Behaviour* part;
    std::uint64_t seen;  // 0: not looked at yet
};
// Every live layout component of the process (one runtime at a time).
std::vector<Watched> g_watched;

// Folds a component's fields into one number, so that a change is noticed by comparing two
// integers instead of keeping a copy of each field.
struct Hasher {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The running state is mixed into each step, so order counts: swapping the left and right
    // padding normally gives another hash.
    void Bits(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0x100000001b3ull;
    }
    void Add(float f) {
        std::uint32_t u;
        // Hashes the bit pattern, not the numeric value: 0.0 and -0.0 count as different, while a
        // NaN with unchanged bits counts as unchanged.
        std::memcpy(&u, &f, sizeof u);
        Bits(u);
    }
    void Add(int i) { Bits(static_cast<std::uint32_t>(i)); }
    void Add(bool b) { Bits(b ? 1 : 2); }
    void Add(Vec2 v) {
        Add(v.x);
        Add(v.y);
    }
    template <class E>
        requires std::is_enum_v<E>
    void Add(E e) {
        Add(static_cast<int>(e));
    }
    template <class... T>
    void All(const T&... v) {
        (Add(v), ...);
    }
};

// A field that affects layout must be listed here, otherwise changing it at run time does not mark
// the layout dirty through CheckLayoutParams. The concrete group type is found by dynamic_cast, so
// the object must be fully constructed by the time this runs.
std::uint64_t ParamsOf(const Behaviour* b) {
    Hasher h;
    if (auto* e = dynamic_cast<const LayoutElement*>(b)) {
        h.All(e->ignoreLayout, e->minWidth, e->minHeight, e->preferredWidth, e->preferredHeight, e->flexibleWidth,
              e->flexibleHeight);
    } else if (auto* f = dynamic_cast<const ContentSizeFitter*>(b)) {
        h.All(f->horizontalFit, f->verticalFit);
    } else if (auto* g = dynamic_cast<const LayoutGroup*>(b)) {
        h.All(g->padding.left, g->padding.right, g->padding.top, g->padding.bottom, g->childAlignment);
        if (auto* hv = dynamic_cast<const HorizontalOrVerticalLayoutGroup*>(g))
            h.All(hv->spacing, hv->childForceExpandWidth, hv->childForceExpandHeight, hv->childControlWidth,
                  hv->childControlHeight, hv->reverseArrangement);
        else if (auto* grid = dynamic_cast<const GridLayoutGroup*>(g))
            h.All(grid->cellSize, grid->spacing, grid->startCorner, grid->startAxis, grid->constraint, grid->constraintCount);
    }
    // 0 is reserved for "not looked at yet" in Watched, so a real hash of 0 is moved to 1.
    return h.h == 0 ? 1 : h.h;
}

}  // namespace

namespace ui {

// Only stores the pointer. It is called from base constructors, where the derived fields do not
// exist yet, so hashing waits for the next CheckLayoutParams.
void WatchLayoutParams(const Behaviour* b) { g_watched.push_back({b, 0}); }

// Must run before the component's memory goes away, because the list holds raw pointers that
// CheckLayoutParams follows.
void UnwatchLayoutParams(const Behaviour* b) {
    std::erase_if(g_watched, [b](const Watched& w) { return w.part == b; });
}

// A newly registered component has seen == 0 and so counts as changed on its first check. Nothing
// called inside the loop may create or destroy a layout component, as that would alter g_watched
// while it is being walked.
void CheckLayoutParams() {
    for (auto& w : g_watched) {
        const std::uint64_t now = ParamsOf(w.part);
        if (now == w.seen) continue;
        w.seen = now;
        // Registration happens in the constructor, so a component may be listed without an object;
        // its hash is stored all the same, but there is nothing to mark.
        if (w.part->gameObject()) MarkLayoutDirty(w.part->transform());
    }
}

}  // namespace ui

LayoutElement::LayoutElement() { ui::WatchLayoutParams(this); }
LayoutElement::~LayoutElement() { ui::UnwatchLayoutParams(this); }
LayoutGroup::LayoutGroup() { ui::WatchLayoutParams(this); }
LayoutGroup::~LayoutGroup() { ui::UnwatchLayoutParams(this); }
ContentSizeFitter::ContentSizeFitter() { ui::WatchLayoutParams(this); }
ContentSizeFitter::~ContentSizeFitter() { ui::UnwatchLayoutParams(this); }

// ---- LayoutUtility --------------------------------------------------------------------

namespace {

struct ElementSizes {
    float min = 0, preferred = 0, flexible = 0;
};

// Min, preferred and flexible size of an element along an axis, in one look.
ElementSizes SizesOf(const RectTransform* rt, int axis) {
    ElementSizes out;
    if (!rt) return out;
    const auto& p = PartsOf(rt);
    const LayoutElement* le = p.element;
    const float leMin = le ? (axis == 0 ? le->minWidth : le->minHeight) : -1;
    const float lePref = le ? (axis == 0 ? le->preferredWidth : le->preferredHeight) : -1;
    const float leFlex = le ? (axis == 0 ? le->flexibleWidth : le->flexibleHeight) : -1;
    if (leMin >= 0) {
        out.min = leMin;
    } else {
        // Text adds nothing to the minimum, so a text without a LayoutElement or another source
        // may be squeezed to 0.
        if (p.group) out.min = std::max(out.min, p.group->MinSize(axis));
        if (p.image) out.min = std::max(out.min, axis == 0 ? p.image->minWidth() : p.image->minHeight());
    }
    if (lePref >= 0) {
        // Preferred never falls below min: min 50 with preferred 30 gives 50. The interpolation in
        // SetLayout relies on this order.
        out.preferred = std::max(out.min, lePref);
    } else {
        float v = 0;
        if (p.group) v = std::max(v, p.group->PreferredSize(axis));
        if (p.text) v = std::max(v, axis == 0 ? p.text->preferredWidth() : p.text->preferredHeight());
        if (p.image) v = std::max(v, axis == 0 ? p.image->preferredWidth() : p.image->preferredHeight());
        out.preferred = std::max(out.min, v);
    }
    if (leFlex >= 0) out.flexible = leFlex;
    else if (p.group) out.flexible = p.group->FlexibleSize(axis);
    return out;
}

}  // namespace

// Each of these three works out all the sizes and drops two; code that needs several should call
// SizesOf once, as ChildSizes does.
float LayoutUtility::GetMinSize(const RectTransform* rt, int axis) { return SizesOf(rt, axis).min; }
float LayoutUtility::GetPreferredSize(const RectTransform* rt, int axis) { return SizesOf(rt, axis).preferred; }
float LayoutUtility::GetFlexibleSize(const RectTransform* rt, int axis) { return SizesOf(rt, axis).flexible; }

// ---- LayoutGroup ----------------------------------------------------------------------

RectTransform* LayoutGroup::Rect() const { return dynamic_cast<RectTransform*>(transform()); }

// Lists the children the group arranges, in sibling order. Inactive ones and those with
// ignoreLayout take no space and are not moved, though LayoutAxis still visits an active ignored
// child to lay out its own contents.
std::vector<RectTransform*> LayoutGroup::Children() const {
    std::vector<RectTransform*> out;
    Transform* t = transform();
    out.reserve(static_cast<std::size_t>(t->childCount()));
    for (int i = 0; i < t->childCount(); ++i) {
        Transform* ct = t->GetChild(i);
        if (!ct->isRectTransform() || !ct->gameObject()->activeSelf()) continue;
        auto* c = static_cast<RectTransform*>(ct);
        if (auto* le = PartsOf(c).element; le && le->ignoreLayout) continue;
        out.push_back(c);
    }
    return out;
}

// Turns the anchor into 0, 0.5 or 1 and relies on TextAnchor being numbered row by row from 0.
// Value 5, for example, gives (5 % 3) * 0.5 = 1 horizontally and (5 / 3) * 0.5 = 0.5 vertically.
float LayoutGroup::AlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Takes the content size without padding and returns its distance from the left or top edge. With
// 200 available, content 100, total padding 20 and left padding 10, centring gives 10 + 80 * 0.5 =
// 50. Content that is too large makes the surplus negative, so centred content overflows both
// ways.
float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
    const float available = Axis(Rect()->rect().size(), axis);
    const float surplus = available - required;
    return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// Moves the child but passes its current sizeDelta back as the size, for groups that do not
// control child sizes.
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
        // An uncontrolled child counts with the size it has: min equals preferred, so it cannot be
        // squeezed in the calculation.
        min = pref = Axis(child->sizeDelta(), axis);
        flex = 0;
    } else {
        const ElementSizes e = SizesOf(child, axis);
        min = e.min;
        pref = e.preferred;
        flex = e.flexible;
    }
    // Forced expansion gives each child a weight of at least 1, even an uncontrolled one; there it
    // widens the child's slot, not the child.
    if (expand) flex = std::max(flex, 1.0f);
}

// The key is both pass number and axis. A nested pass has its own number and may overwrite the
// cache; the outer pass then finds a mismatch and sums again.
HorizontalOrVerticalLayoutGroup::Totals HorizontalOrVerticalLayoutGroup::Calc(int axis) const {
    // Within one axis of a pass the children's sizes hold: sum them once.
    if (g_inAxisPass && cachedPass_ == g_axisPass && cachedAxis_ == axis) return cachedTotals_;
    const Totals t = Sum(axis);
    if (g_inAxisPass) {
        cachedPass_ = g_axisPass;
        cachedAxis_ = axis;
        cachedTotals_ = t;
    }
    return t;
}

HorizontalOrVerticalLayoutGroup::Totals HorizontalOrVerticalLayoutGroup::Sum(int axis) const {
    const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    // True when the axis runs across the stacking direction: the width of a vertical group or the
    // height of a horizontal one. Sizes across are the largest child's, sizes along are added up.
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
    // The loop adds spacing after every child, so the last one is taken off. Padding 10, three
    // children of 20 and spacing 5 give 10 + 75 - 5 = 80. With no children there is nothing to
    // take off.
    if (!alongOther && !kids.empty()) {
        tMin -= spacing;
        tPref -= spacing;
    }
    return {tMin, std::max(tMin, tPref), tFlex};
}

float HorizontalOrVerticalLayoutGroup::MinSize(int axis) const { return Calc(axis).min; }
float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const { return Calc(axis).preferred; }
float HorizontalOrVerticalLayoutGroup::FlexibleSize(int axis) const { return Calc(axis).flexible; }

// Reads the group's own rect, so the parent or the fitter must already have set its size on this
// axis.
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
            // Fills the inner space within the child's limits. With inner 100, min 20 and
            // preferred 60, a child without flexible weight gets 60 and one with weight gets 100.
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
        // t.preferred already contains the padding and StartOffset adds it again, hence the
        // subtraction. With no flexible child the whole row is aligned as a block; otherwise the
        // surplus is shared by weight, so 60 spare over a total weight of 3 adds 20 per unit.
        if (t.flexible == 0) pos = StartOffset(axis, t.preferred - (axis == 0 ? padding.horizontal() : padding.vertical()));
        else flexMul = surplus / t.flexible;
    }
    float lerp = 0;
    // Between min and preferred all children grow by the same fraction: size 150 with totals 100
    // and 200 gives 0.5. Equal totals would divide by zero; leaving 0 is right there, because each
    // child's min then equals its preferred size.
    if (t.min != t.preferred) lerp = std::clamp((size - t.min) / (t.preferred - t.min), 0.0f, 1.0f);
    for (auto* c : kids) {
        float mn, pf, fx;
        ChildSizes(c, axis, control, expand, mn, pf, fx);
        const float childSize = mn + (pf - mn) * lerp + fx * flexMul;
        if (control) {
            SetChildAlongAxis(c, axis, pos, childSize);
        } else {
            // The child keeps its size and is aligned inside the slot; pos still advances by the
            // slot, not by the child.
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
        // One spacing is added to the width because the last cell has none after it: width 320
        // without padding, cells 100 and spacing 10 give 330 / 110 = 3. The 0.001 keeps rounding
        // from losing a column on an exact fit. A step of 0 or less means no limit, and 1 << 30
        // leaves room for SetLayout to add n without overflow.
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
        // With a flexible constraint the height depends on the current width, so the horizontal
        // pass has to come first.
        const float width = Rect()->rect().width;
        const int cols = std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        rows = (n + cols - 1) / cols;
    }
    return padding.vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
}

// A flexible grid prefers a roughly square shape, so 7 children ask for ceil(sqrt(7)) = 3 columns,
// while its minimum is one column. In all other cases preferred equals minimum.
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
    // The clamps below need an upper bound of at least 1.
    if (n == 0) return;
    int cx, cy;
    CellCounts(cx, cy, n);
    // Relies on the Corner numbering: odd values start at the right, values from 2 at the bottom.
    const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    int perMain, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMain = cx;
        // Counts only the columns and rows in use, so alignment works on the visible block. 5
        // children with room for 8 columns give actualX = 5 and one row.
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
        // Mirrors within the used columns, so with 3 in use column 0 becomes 2; mirroring over cx
        // would push the cells past the aligned block.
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

// The order matters: the fitter settles this object's size, the group divides that size among its
// children, and only then do the children lay out their own contents. An inactive object ends the
// walk for its whole subtree, as does a child that is not a RectTransform.
void LayoutAxis(RectTransform* rt, int axis) {
    GameObject* go = rt->gameObject();
    if (!go->activeSelf()) return;
    const auto& parts = PartsOf(rt);
    if (auto* f = parts.fitter) {
        const auto mode = axis == 0 ? f->horizontalFit : f->verticalFit;
        if (mode != ContentSizeFitter::FitMode::Unconstrained) {
            const float size = mode == ContentSizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                                          : LayoutUtility::GetPreferredSize(rt, axis);
            rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
        }
    }
    if (auto* g = parts.group) g->SetLayout(axis);
    for (int i = 0; i < rt->childCount(); ++i)
        if (Transform* c = rt->GetChild(i); c->isRectTransform()) LayoutAxis(static_cast<RectTransform*>(c), axis);
}

// One axis over a tree; nested passes (a callback forcing a layout) count as
// their own.
void LayoutPassAxis(RectTransform* root, int axis) {
    const bool outer = g_inAxisPass;
    const std::uint64_t saved = g_axisPass;
    // Each axis pass gets a fresh number. If pass 7 triggers a nested pass 8, the number returns
    // to 7 afterwards, and the next new pass is 9.
    g_axisPass = ++g_axisPassCount;
    g_inAxisPass = true;
    LayoutAxis(root, axis);
    g_inAxisPass = outer;
    g_axisPass = saved;
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    ui::LayoutPassScope pass;  // what the pass sets is its result, not a change to lay out again
    // Horizontal goes first because heights may depend on finished widths, as with a flexible
    // grid.
    LayoutPassAxis(root, 0);
    LayoutPassAxis(root, 1);
}

}  // namespace engine
