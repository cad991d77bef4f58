#pragma once
// A vertical list of `totalCount` cells over the ScrollRect on the same
// object, built from as few copies of one cell template as cover the view
// with one to spare. As the content scrolls, a copy that leaves one edge is
// moved to the other and filled again for its new index, so a long list
// costs a screenful of cells.
//
// Filling goes through onFill(cell, index, isInit): isInit is true for the
// fills that RefillCells and RefreshCells ask for (a window opening), false
// for the fills of a scroll.
//
// Template properties: "cellTemplate" (a path from the list's object; the
// template is hidden and never shown itself), "totalCount", "cellHeight",
// "spacing". Cells hang from the content's top edge, one stride
// (cellHeight + spacing) apart; the content is totalCount strides tall.
#include <vector>

#include "engine/Delegate.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ScrollRect.h"

namespace engine::ui {

class LoopVerticalList : public Behaviour {
public:
    int totalCount = 0;
    float cellHeight = 100;
    float spacing = 0;
    Delegate<GameObject*, int, bool> onFill;

    float Stride() const { return cellHeight + spacing; }
    float ContentHeight() const { return Stride() * static_cast<float>(totalCount); }
    // The content's scroll position (0 shows the first cell at the top).
    float Position() const;
    // Scrolls so that cell `index` stands first, as far as the end allows.
    void SetPosition(float position);
    void ScrollToIndex(int index) { SetPosition(Stride() * static_cast<float>(index)); }
    // Lays the copies out for the present position and fills each.
    void RefillCells(bool isInit = true);
    // Fills every copy again at the index it shows.
    void RefreshCells(bool isInit = true);
    // The copies made so far, and the index each shows (-1: none).
    std::vector<GameObject*> Cells() const;
    int IndexOf(const GameObject* cell) const;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    struct Cell {
        Ref<GameObject> go;
        int index = -1;
    };
    RectTransform* Content() const;
    float ViewHeight() const;
    void Layout(bool isInit, bool force);
    void Place(Cell& cell, int index, bool isInit, bool force);

    std::string templatePath_;
    Ref<GameObject> template_;
    Ref<ScrollRect> scroll_;
    std::vector<Cell> cells_;
};

}  // namespace engine::ui
