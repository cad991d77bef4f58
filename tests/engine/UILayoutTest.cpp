/*
 * Builds small UI trees in code and checks the numbers layout gives them, from single anchored
 * rects through layout groups and text sizing to relayout driven by frames. The group tests set
 * their fields and then force a rebuild on the container, since they run no frame that would lay
 * it out. The frame tests instead change a settled tree, step once and compare the result with a
 * forced full rebuild. Expected positions of laid-out children are those of their centred pivots,
 * so they include half the child's size.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "engine/Screen.h"

using engine::RectTransform;
using engine::Vec2;
using engine::Vec3;

namespace {

class RectTransforms : public testsupport::UITest {};

struct RectCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    // When true, the offsets are set after sizeDelta and anchoredPosition and take their place.
    // When false, offsetMin and offsetMax are not read.
    bool useOffsets;
    Vec2 offsetMin, offsetMax;
    engine::Rect rect;  // expected, local
    Vec2 worldMin;      // expected bottom-left world corner (parent at (100, 0), scale 2)
};

TEST_F(RectTransforms, AnchorsPivotAndOffsetsGiveRectAndWorldCorners) {
    // Parent: 400 x 200, pivot centred, placed at (100, 0) and scaled by 2.
    auto* parent = engine::GameObject::Create("Parent")->AddComponent<RectTransform>();
    // The parent's local rect runs from (-200, -100) to (200, 100), and anchors are fractions of
    // it. A local point p lands in the world at (100 + 2 * p.x, 2 * p.y).
    parent->SetSizeDelta({400, 200});
    parent->SetLocalPosition({100, 0, 0});
    parent->SetLocalScale({2, 2, 1});
    // For the stretched case the size is the anchor span plus sizeDelta, 400 - 20 by 200 - 20, so
    // the rect is 380 x 180 and starts at (-190, -90) from its centred pivot. Its world corner is
    // (100 - 380, -180) = (-280, -180). For the top-left case the anchor is (-200, 100), the pivot
    // sits at (-190, 90), and the bottom edge is 50 lower at 40, which gives the world corner
    // (-280, 80).
    const RectCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, false, {}, {}, {-50, -25, 100, 50}, {0, -50}},
        {"stretched, inset 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, false, {}, {}, {-190, -90, 380, 180}, {-280, -180}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {50, 50}, {10, -10}, false, {}, {}, {0, -50, 50, 50}, {-280, 80}},
        {"offsets on a horizontal stretch", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {}, {}, true, {10, -20}, {-30, 20},
         {-180, -20, 360, 40}, {-280, -40}},
        {"pivot at the right edge", {1, 0}, {1, 0}, {1, 0}, {80, 40}, {-5, 5}, false, {}, {}, {-80, 0, 80, 40}, {330, -190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* go = engine::GameObject::Create(c.what, parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        // Offsets are measured from the anchors to the rect's corners. On the horizontal stretch
        // they put the corners at (-200 + 10, -20) and (200 - 30, 20), so the width is 360 and the
        // height 40.
        if (c.useOffsets) {
            rt->SetOffsetMin(c.offsetMin);
            rt->SetOffsetMax(c.offsetMax);
            EXPECT_NEAR(rt->offsetMin().x, c.offsetMin.x, 1e-4);
            EXPECT_NEAR(rt->offsetMax().y, c.offsetMax.y, 1e-4);
        }
        // The rect is relative to the child's own pivot, which is why anchoredPosition does not
        // show in it; the world corners below do take it in.
        const engine::Rect r = rt->rect();
        EXPECT_NEAR(r.x, c.rect.x, 1e-3);
        EXPECT_NEAR(r.y, c.rect.y, 1e-3);
        EXPECT_NEAR(r.width, c.rect.width, 1e-3);
        EXPECT_NEAR(r.height, c.rect.height, 1e-3);
        Vec3 w[4];
        rt->GetWorldCorners(w);
        EXPECT_NEAR(w[0].x, c.worldMin.x, 1e-3);
        EXPECT_NEAR(w[0].y, c.worldMin.y, 1e-3);
        // Corners run bottom-left, top-left, top-right, bottom-right.
        EXPECT_NEAR(w[2].x - w[0].x, c.rect.width * 2, 1e-3);
        EXPECT_NEAR(w[1].y - w[0].y, c.rect.height * 2, 1e-3);
        EXPECT_NEAR(w[3].y, w[0].y, 1e-3);
        // Moving through localPosition moves the anchored position by as much.
        const Vec3 lp = rt->localPosition();
        // This comes after the corner checks because it moves the rect they measure.
        rt->SetLocalPosition(lp + Vec3{7, -3, 0});
        // With offsets, the anchored position is their midpoint, as the pivot of that case is
        // centred: (10 - 30) / 2 = -10, and -3 after the move by 7. A case with offsets and
        // another pivot would need a different formula.
        EXPECT_NEAR(rt->anchoredPosition().x, c.useOffsets ? 7 + (c.offsetMin.x + c.offsetMax.x) / 2 : c.anchoredPosition.x + 7, 1e-3);
    }
}

TEST_F(RectTransforms, ScreenPointTestsUseTheCanvasCamera) {
    auto* canvas = MakeCanvas();
    // The box covers 50 to 150 across and -50 to 50 up, in offsets from the canvas centre. The
    // points below lie one unit either side of its left edge and right on its right edge.
    auto* rt = MakeRect(canvas->transform(), "Box", {100, 0}, {100, 100});
    EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(rt, At({100, 0})));
    EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(rt, At({51, 49})));
    EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(rt, At({49, 0})));
    // The maximum edges belong to the next rect over.
    EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(rt, At({150, 0})));
    // Scaled to nothing, it covers nothing.
    rt->SetLocalScale({0, 0, 1});
    EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(rt, At({100, 0})));
}

class Layouts : public testsupport::UITest {};

TEST_F(Layouts, VerticalGroupStacksChildrenAndFitterSizesTheContainer) {
    auto* canvas = MakeCanvas();
    auto* box = MakeRect(canvas->transform(), "List", {0, 0}, {200, 10});
    auto* v = box->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    v->padding = {10, 10, 10, 10};
    v->spacing = 5;
    // The group may now set the rows' heights, so their preferred 30 replaces the 10 they were
    // made with.
    v->childControlHeight = true;
    v->childForceExpandHeight = false;
    auto* fit = box->gameObject()->AddComponent<engine::ContentSizeFitter>();
    fit->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* r = MakeRect(box, "Row" + std::to_string(i), {0, 0}, {10, 10});
        r->gameObject()->AddComponent<engine::LayoutElement>()->preferredHeight = 30;
        rows.push_back(r);
    }
    auto* hidden = MakeRect(box, "Hidden", {0, 0}, {10, 10});
    hidden->gameObject()->SetActive(false);  // inactive children take no room

    // Rebuilding from the container runs both the group and the fitter on it; the fitter needs the
    // group's preferred height to size the box.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(box);
    // The sum is 120: padding, three rows and the two gaps between them. Counting the hidden child
    // would add at least another gap.
    EXPECT_FLOAT_EQ(box->rect().height, 10 + 3 * 30 + 2 * 5 + 10);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(rows[i]->rect().width, 180);   // forced to the inner width
        EXPECT_FLOAT_EQ(rows[i]->rect().height, 30);
        // Row 1 starts 10 + 35 = 45 below the top edge and its pivot is 15 further down, so y is
        // -60. The step of 35 is a row plus the spacing.
        EXPECT_FLOAT_EQ(rows[i]->anchoredPosition().y, -(10 + i * 35 + 15));  // from the top edge
        EXPECT_FLOAT_EQ(rows[i]->anchoredPosition().x, 10 + 90);
    }
}

TEST_F(Layouts, HorizontalGroupKeepsChildSizesAndAligns) {
    auto* canvas = MakeCanvas();
    auto* bar = MakeRect(canvas->transform(), "Bar", {0, 0}, {300, 100});
    auto* h = bar->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
    h->padding.left = 5;
    h->spacing = 10;
    // With neither control nor expansion, the group places the children but leaves their sizes
    // alone, so A stays 50 wide and B 70.
    h->childControlWidth = h->childControlHeight = false;
    h->childForceExpandWidth = h->childForceExpandHeight = false;
    auto* a = MakeRect(bar, "A", {0, 0}, {50, 40});
    auto* b = MakeRect(bar, "B", {0, 0}, {70, 40});

    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(bar);
    EXPECT_FLOAT_EQ(a->anchoredPosition().x, 5 + 25);
    // B's pivot is at 100: left padding, A's width, the gap, then half of B.
    EXPECT_FLOAT_EQ(b->anchoredPosition().x, 5 + 50 + 10 + 35);
    EXPECT_FLOAT_EQ(b->rect().width, 70);

    // Centred, the row of 135 (padding included) sits in the middle of 300.
    h->childAlignment = engine::TextAnchor::MiddleCenter;
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(bar);
    // The row takes 5 + 50 + 10 + 70 = 135, which leaves 165. Half of that, 82.5, goes before the
    // row, and A's pivot lands at 112.5.
    EXPECT_FLOAT_EQ(a->anchoredPosition().x, 5 + (300 - 135) / 2.0f + 25);
    EXPECT_FLOAT_EQ(a->anchoredPosition().y, -50);  // vertically centred in 100
}

TEST_F(Layouts, GridFillsRowsByCellSize) {
    auto* canvas = MakeCanvas();
    auto* grid = MakeRect(canvas->transform(), "Grid", {0, 0}, {320, 400});
    auto* g = grid->gameObject()->AddComponent<engine::GridLayoutGroup>();
    // Three cells and two gaps take 3 * 100 + 2 * 10 = 320, exactly the grid's width, so this also
    // checks that an exact fit does not lose a column.
    g->cellSize = {100, 50};
    g->spacing = {10, 10};
    std::vector<RectTransform*> cells;
    // The cells are made 1 x 1 so that a width of 100 later can come only from cellSize.
    for (int i = 0; i < 5; ++i) cells.push_back(MakeRect(grid, "Cell" + std::to_string(i), {0, 0}, {1, 1}));

    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    // Three columns fit in 320; the fourth cell starts the second row.
    EXPECT_FLOAT_EQ(cells[2]->anchoredPosition().x, 220 + 50);
    EXPECT_FLOAT_EQ(cells[3]->anchoredPosition().x, 50);
    // Rows are 50 + 10 = 60 apart, so the pivot of a cell in the second row is 60 + 25 below the
    // top.
    EXPECT_FLOAT_EQ(cells[3]->anchoredPosition().y, -(60 + 25));
    EXPECT_FLOAT_EQ(cells[4]->rect().width, 100);

    g->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    g->startCorner = engine::GridLayoutGroup::Corner::UpperRight;
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    // Two columns, filled from the right: cell 0 in the right column.
    EXPECT_GT(cells[0]->anchoredPosition().x, cells[1]->anchoredPosition().x);
    // Five cells in two columns need three rows. Cell 4 is alone in the third, two steps of 60
    // down plus half a cell.
    EXPECT_FLOAT_EQ(cells[4]->anchoredPosition().y, -(120 + 25));
}

TEST_F(Layouts, TextPreferredSizeFollowsFontAndWrapping) {
    auto* canvas = MakeCanvas();
    auto* rt = MakeRect(canvas->transform(), "Label", {0, 0}, {100, 40});
    auto* t = rt->gameObject()->AddComponent<engine::Text>();
    t->SetFontSize(20);
    t->SetText("Hello");
    // This width at size 20 is the reference for the tag and font size checks that follow.
    const float hello = t->preferredWidth();
    EXPECT_GT(hello, 20);
    t->SetText("<color=#ff0000>Hello</color>");
    EXPECT_FLOAT_EQ(t->preferredWidth(), hello);  // tags take no room
    t->SetFontSize(40);
    // Doubling the font size should about double the width; the margin of 4 allows for glyph
    // widths that do not scale exactly.
    EXPECT_NEAR(t->preferredWidth(), 2 * hello, 4);
    // Words that do not fit in 100 wrap onto more lines.
    t->SetFontSize(20);
    t->SetText("one");
    const float single = t->preferredHeight();
    t->SetText("one two three four five six");
    // Asks for at least three lines, with a tenth of slack because the height of several lines
    // need not be an exact multiple of one line's.
    EXPECT_GE(t->preferredHeight(), 3 * single * 0.9f);

    // A carriage return (Windows line ends) is no glyph: it takes no room.
    t->SetText("ab\ncd");
    // The text without carriage returns sets the reference. The next one has a return before the
    // line feed and another at the very end, where it could wrongly widen the last line.
    const float plainWidth = t->preferredWidth(), plainHeight = t->preferredHeight();
    t->SetText("ab\r\ncd\r");
    EXPECT_EQ(t->preferredWidth(), plainWidth);
    EXPECT_EQ(t->preferredHeight(), plainHeight);
}

// Best fit: a text that holds in its box at its font size keeps it; a longer
// one is drawn at the largest size of its range that holds (onto a second line
// where the box is tall enough); one that holds at no size of the range is
// drawn at the smallest and says it does not fit.
TEST_F(Layouts, BestFitShrinksATextOnlyAsFarAsItsBoxNeeds) {
    struct Case {
        const char* what;
        const char* text;
        engine::Vec2 box;
        bool bestFit;
        int minSize;  // 0: the default range
        bool fits;
        int size;  // -1: somewhere between the range's ends, exclusive
    };
    // In the last case no minimum is set, so the range ends at 60 % of 40, which is 24. The case
    // without best fit overflows its box at 40 and must report that rather than shrink.
    const Case cases[] = {
        {"fits at its size", "Skip", {200, 60}, true, 0, true, 40},
        {"shrinks a long word", "Überspringen", {200, 60}, true, 0, true, -1},
        {"wraps onto two lines in a tall box", "Free life now", {200, 120}, true, 0, true, 40},
        {"stops at the smallest size", "Überspringen Überspringen", {80, 40}, true, 20, false, 20},
        {"without best fit keeps its size", "Überspringen", {200, 60}, false, 0, false, 40},
        {"the default range ends at 60 %", "Überspringen Überspringen", {60, 40}, true, 0, false, 24},
    };
    auto* canvas = MakeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* rt = MakeRect(canvas->transform(), c.what, {0, 0}, c.box);
        auto* t = rt->gameObject()->AddComponent<engine::Text>();
        t->SetFontSize(40);
        t->SetResizeTextForBestFit(c.bestFit);
        // Zero skips the call, which leaves the component's default minimum in force.
        if (c.minSize) t->SetResizeTextMinSize(c.minSize);
        t->SetText(c.text);
        EXPECT_EQ(t->fitsRect(), c.fits);
        if (c.size >= 0) {
            EXPECT_EQ(t->fontSizeUsed(), c.size);
        } else {
            EXPECT_LT(t->fontSizeUsed(), 40);
            EXPECT_GT(t->fontSizeUsed(), t->resizeTextMinSize());
        }
        const engine::Rect drawn = t->drawnBounds();
        // At size 40 a drawn height above 60 means the text took a second line, and did not simply
        // run past the sides of the box.
        if (std::string(c.text) == "Free life now") {
            EXPECT_GT(drawn.height, 60);
        }
        // The extra unit allows for rounding in the drawn bounds. Texts that do not fit are left
        // out, as they may spill over.
        if (c.fits) {
            EXPECT_LE(drawn.width, c.box.x + 1);
            EXPECT_LE(drawn.height, c.box.y + 1);
        }
        // The size chosen is the largest that holds: one more would not.
        if (c.fits && t->fontSizeUsed() < 40) {
            // Raising the minimum to one above the chosen size leaves a range of strictly larger
            // sizes. If 30 had been chosen, 31 to 40 would remain, and none of them may hold. At
            // 40 there is no larger size to try, hence the condition.
            t->SetResizeTextMinSize(t->fontSizeUsed() + 1);
            EXPECT_FALSE(t->fitsRect());
        }
    }
}

// A frame lays out only the UI trees where something changed. Whatever the
// change, the layout after the next frame must be the one a full layout gives.
class IncrementalLayout : public testsupport::UITest {
public:
    // Lets an entry of the change table run a frame partway through its change.
    void Frame() { rt().Step(1); }
    // Appends to rows without clearing it, so a caller that builds again must empty it first, or
    // the indexes would reach rows of the destroyed tree.
    void Build() {
        canvas = MakeCanvas();
        list = MakeRect(canvas->transform(), "List", {0, 0}, {200, 10});
        group = list->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
        group->padding = {10, 10, 10, 10};
        group->spacing = 5;
        group->childForceExpandHeight = false;
        fitter = list->gameObject()->AddComponent<engine::ContentSizeFitter>();
        fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < 4; ++i) rows.push_back(AddRow("Row" + std::to_string(i), "label " + std::to_string(i)));
        // Makes row 1 differ from its siblings, and gives the changes to a LayoutElement something
        // to act on.
        rows[1]->gameObject()->AddComponent<engine::LayoutElement>()->preferredHeight = 40;
        // Settles the new tree, so that what a later frame lays out is due to the change under
        // test.
        rt().Step(1);
    }
    // Needs the list to exist already. The new row is not put into rows; Build does that for its
    // own four.
    RectTransform* AddRow(const std::string& name, const std::string& text) {
        auto* r = MakeRect(list, name, {0, 0}, {10, 10});
        auto* t = r->gameObject()->AddComponent<engine::Text>();
        t->SetFontSize(20);
        t->SetText(text);
        return r;
    }
    // Every rect of the list, as a full layout would leave it.
    std::vector<float> Snapshot() const {
        // Two floats for the list, then four for each child in sibling order: 18 with four rows.
        // Adding or removing a row therefore changes the length, while an inactive row stays in
        // with the rect it last had.
        std::vector<float> out{list->rect().width, list->rect().height};
        for (int i = 0; i < list->childCount(); ++i) {
            auto* c = static_cast<RectTransform*>(list->GetChild(i));
            out.insert(out.end(), {c->anchoredPosition().x, c->anchoredPosition().y, c->rect().width, c->rect().height});
        }
        return out;
    }
    engine::Canvas* canvas = nullptr;
    RectTransform* list = nullptr;
    engine::VerticalLayoutGroup* group = nullptr;
    engine::ContentSizeFitter* fitter = nullptr;
    // Plain pointers to engine objects, which go stale when the canvas is destroyed.
    std::vector<RectTransform*> rows;
};

TEST_F(IncrementalLayout, EveryKindOfChangeIsLaidOutByTheNextFrame) {
    struct Row {
        const char* what;
        std::function<void(IncrementalLayout&)> change;
    };
    // Each change acts on a freshly built tree, so the entries do not build on one another and
    // their order does not matter.
    const Row changes[] = {
        {"nothing", [](IncrementalLayout&) {}},
        {"a text wraps onto more lines",
         [](IncrementalLayout& f) { f.rows[0]->GetComponent<engine::Text>()->SetText("a label long enough to wrap twice over"); }},
        {"a font size", [](IncrementalLayout& f) { f.rows[2]->GetComponent<engine::Text>()->SetFontSize(40); }},
        {"a row added", [](IncrementalLayout& f) { f.AddRow("Added", "new row"); }},
        {"a row deactivated", [](IncrementalLayout& f) { f.rows[2]->gameObject()->SetActive(false); }},
        {"a row destroyed", [](IncrementalLayout& f) { engine::DestroyImmediate(f.rows[3]->gameObject()); }},
        {"a row moved first", [](IncrementalLayout& f) { f.rows[3]->SetAsFirstSibling(); }},
        {"a row moved elsewhere", [](IncrementalLayout& f) { f.rows[0]->SetParent(f.canvas->transform()); }},
        {"the group's spacing", [](IncrementalLayout& f) { f.group->spacing = 30; }},
        {"the group's padding", [](IncrementalLayout& f) { f.group->padding.top = 50; }},
        {"an element's preferred height", [](IncrementalLayout& f) {
             f.rows[1]->GetComponent<engine::LayoutElement>()->preferredHeight = 90;
         }},
        {"an element disabled", [](IncrementalLayout& f) { f.rows[1]->GetComponent<engine::LayoutElement>()->SetEnabled(false); }},
        {"an element added", [](IncrementalLayout& f) {
             f.rows[2]->gameObject()->AddComponent<engine::LayoutElement>()->minHeight = 70;
         }},
        {"the list's width", [](IncrementalLayout& f) { f.list->SetSizeDelta({90, f.list->sizeDelta().y}); }},
        {"the fitter's mode", [](IncrementalLayout& f) {
             f.fitter->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
         }},
        {"the group disabled", [](IncrementalLayout& f) { f.group->SetEnabled(false); }},
        {"the screen", [](IncrementalLayout& f) {
             f.list->SetAnchorMin({0, 0});
             f.list->SetAnchorMax({1, 0});
             f.list->SetSizeDelta({-40, 10});
             // Lays out the new anchors first, so that the resolution is the one change left for
             // the frame under test. The list goes from 540 - 40 = 500 wide to 400 - 40 = 360.
             f.Frame();
             engine::Screen::SetResolution(400, 960);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        Build();
        const auto before = Snapshot();
        c.change(*this);
        rt().Step(1);
        // Must be taken before the forced rebuild, which would overwrite whatever the frame had
        // left out of date.
        const auto next = Snapshot();
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(canvas->rectTransform());
        EXPECT_EQ(next, Snapshot());
        // Without this check a change with no effect would pass, since the frame and the full
        // rebuild would agree on the old layout.
        if (std::string(c.what) != "nothing") {
            EXPECT_NE(next, before) << "the change should show";
        }
        // Puts back the fixture's screen size, which the last change alters, before another tree
        // is built.
        engine::Screen::SetResolution(540, 960);
        // Takes the whole tree with it, including the row that one change moves from the list to
        // the canvas.
        engine::DestroyImmediate(canvas->gameObject());
        rows.clear();
        rt().Step(1);
    }
}

TEST_F(IncrementalLayout, AStillTreeIsNotLaidOutAgain) {
    Build();
    // Placed by hand after the layout (a tween, say): no layout input changed,
    // so frames leave it where it was put.
    rows[2]->SetAnchoredPosition({3, -7});
    // Several frames, so that a relayout arriving later than the first one would be caught too.
    rt().Step(3);
    EXPECT_EQ(rows[2]->anchoredPosition(), (engine::Vec2{3, -7}));
    // Any change in the tree lays it out again, the hand-placed row included.
    rows[0]->GetComponent<engine::Text>()->SetText("changed");
    rt().Step(1);
    // The change is in row 0, yet row 2 must move: the group places its children together, not
    // just the one that changed.
    EXPECT_NE(rows[2]->anchoredPosition(), (engine::Vec2{3, -7}));
}

}  // namespace
