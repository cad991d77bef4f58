/*
 * Shows a long vertical list with a small pool of cell copies that move along as it scrolls.
 * LateUpdate runs Layout each frame: it sizes the content for the whole list, adds copies if the
 * view needs more, and hands those that left the view to Place under new indices. Place positions
 * a copy and invokes onFill so the owner can write its contents. RefillCells forces a fill of
 * every shown cell, while RefreshCells fills them where they stand.
 */
#include "engine/ui/LoopVerticalList.h"

#include <algorithm>
#include <cmath>

#include "../Props.h"
#include "../UIInternal.h"
#include "engine/Resources.h"

namespace engine::ui {

void LoopVerticalList::Load(const nlohmann::json& p) {
    props::Get(p, "cellTemplate", templatePath_);
    props::Get(p, "totalCount", totalCount);
    props::Get(p, "cellHeight", cellHeight);
    props::Get(p, "spacing", spacing);
}

void LoopVerticalList::Awake() {
    scroll_ = Ref<ScrollRect>(gameObject()->GetComponent<ScrollRect>());
    if (GameObject* t = ResolvePath(gameObject(), templatePath_)) {
        template_ = Ref<GameObject>(t);
        // The template only serves as a source for copies and must not show as a cell itself;
        // Place switches the copies on.
        t->SetActive(false);
    }
}

RectTransform* LoopVerticalList::Content() const { return scroll_ ? scroll_->content() : nullptr; }

float LoopVerticalList::ViewHeight() const {
    RectTransform* view = scroll_ ? scroll_->viewport() : nullptr;
    return view ? view->rect().height : 0;
}

float LoopVerticalList::Position() const {
    RectTransform* c = Content();
    return c ? c->anchoredPosition().y : 0;
}

void LoopVerticalList::SetPosition(float position) {
    RectTransform* c = Content();
    if (!c) return;
    // Content shorter than the view gives an end of 0, so the list stays at the top. Content of
    // 1000 in a view of 300 allows 0 to 700.
    const float end = std::max(0.0f, ContentHeight() - ViewHeight());
    c->SetAnchoredPosition({c->anchoredPosition().x, std::clamp(position, 0.0f, end)});
    // Leftover scroll movement would otherwise carry the list away from the position just set.
    if (scroll_) scroll_->StopMovement();
}

std::vector<GameObject*> LoopVerticalList::Cells() const {
    std::vector<GameObject*> out;
    for (const Cell& c : cells_)
        if (c.go) out.push_back(c.go.Get());
    return out;
}

int LoopVerticalList::IndexOf(const GameObject* cell) const {
    for (const Cell& c : cells_)
        if (c.go.Get() == cell) return c.index;
    return -1;
}

void LoopVerticalList::RefillCells(bool isInit) { Layout(isInit, true); }

void LoopVerticalList::RefreshCells(bool isInit) {
    for (Cell& c : cells_)
        if (c.go && c.index >= 0) onFill.Invoke(c.go.Get(), c.index, isInit);
}

void LoopVerticalList::LateUpdate() { Layout(false, false); }

void LoopVerticalList::Place(Cell& cell, int index, bool isInit, bool force) {
    GameObject* go = cell.go.Get();
    if (!go) return;
    const bool inRange = index >= 0 && index < totalCount;
    go->SetActive(inRange);
    if (!inRange) {
        // Index -1 marks a parked copy: RefreshCells skips it and Layout treats it as free.
        cell.index = -1;
        return;
    }
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) {
        // Anchored at the top centre, a cell's offset depends on its index alone: with a stride of
        // 110, index 3 sits at -330.
        rt->SetAnchorMin({0.5f, 1});
        rt->SetAnchorMax({0.5f, 1});
        rt->SetPivot({0.5f, 1});
        rt->SetAnchoredPosition({0, -Stride() * static_cast<float>(index)});
    }
    if (cell.index == index && !force) return;
    // Set before the callback, so a handler that asks IndexOf already gets the new index.
    cell.index = index;
    onFill.Invoke(go, index, isInit);
}

void LoopVerticalList::Layout(bool isInit, bool force) {
    RectTransform* content = Content();
    GameObject* tmpl = template_.Get();
    if (!content || !tmpl || Stride() <= 0) return;
    if (content->sizeDelta().y != ContentHeight()) content->SetSizeDelta({content->sizeDelta().x, ContentHeight()});
    // As many copies as one view holds, one more for the cell half in at
    // each edge.
    const int wanted = std::min(totalCount, static_cast<int>(std::ceil(ViewHeight() / Stride())) + 1);
    // The pool only grows; when totalCount shrinks, the surplus copies are parked by Place. A view
    // of 300 with stride 110 wants 3 + 1 = 4 copies.
    while (static_cast<int>(cells_.size()) < wanted) {
        GameObject* copy = Instantiate(*tmpl, content);
        if (!copy) break;
        copy->SetName(tmpl->name() + std::to_string(cells_.size()));
        cells_.push_back({Ref<GameObject>(copy), -1});
    }
    const int n = static_cast<int>(cells_.size());
    if (n == 0) return;
    // At position 250 with stride 110, first is 2. The upper clamp keeps the window full at the
    // end of the list: 10 cells and 4 copies stop at 6.
    const int first = std::clamp(static_cast<int>(std::floor(Position() / Stride())), 0, std::max(0, totalCount - n));
    // A copy keeps its index while it stays in view, so a scroll of one cell
    // refills one copy; the others go to the indices that came into view.
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    // These point into cells_, so the pool must not grow before the function ends, not even from
    // an onFill handler.
    std::vector<Cell*> free;
    for (Cell& c : cells_) {
        if (c.index >= first && c.index < first + n && !taken[static_cast<std::size_t>(c.index - first)])
            taken[static_cast<std::size_t>(c.index - first)] = true;
        else
            free.push_back(&c);
    }
    for (Cell& c : cells_)
        if (std::find(free.begin(), free.end(), &c) == free.end()) Place(c, c.index, isInit, force);
    std::size_t f = 0;
    // Each kept copy takes exactly one slot, so the free copies match the open slots. Scrolling
    // from first 2 to 3 with 4 copies frees the one at index 2 and gives it index 6.
    for (int k = 0; k < n; ++k)
        if (!taken[static_cast<std::size_t>(k)] && f < free.size()) {
            free[f]->index = -1;
            Place(*free[f++], first + k, isInit, true);
        }
}

}  // namespace engine::ui
