/*
 * Dresses and places one border piece: the type and colour choose a sprite set, the direction
 * picks the sprite in it, and an offset table gives the position around the cell's centre.
 */
#include "board/model/Corner.h"

#include <string>

#include "board/model/GameManage.h"
#include "board/model/ResManage.h"
#include "engine/SpriteRenderer.h"
#include "framework/DebugHelper.h"

void Corner::InitCorner(int row, int col, CornerType cornerType, CornerDirectionType direction, CornerABType ab,
                        CellType cellType) {
    auto* bank = ResManage::Instance();
    const float s = bank ? bank->CornerSzie : 0.38f;
    const int d = static_cast<int>(direction);
    auto* renderer = GetComponent<engine::SpriteRenderer>();
    // An unknown colour is logged and leaves the sprite as it was, but the piece is still
    // positioned below.
    if (cellType != CellType::Dark && cellType != CellType::Light) {
        DebugHelper::LogError("Corner::InitCorner(): 未知棋盘颜色: " + std::to_string(static_cast<int>(cellType)));
    } else if (bank && renderer) {
        const bool light = cellType == CellType::Light;
        const auto& set = cornerType == CornerType::Interior ? (light ? bank->InteriorCorner : bank->InteriorCorner2)
                          : cornerType == CornerType::Line   ? (light ? bank->LineCorner : bank->LineCorner2)
                                                             : (light ? bank->OutSidelCorner : bank->OutSidelCorner2);
        renderer->SetSprite(ResManage::At(set, d));
    }
    // Offsets from the cell centre, by direction Left, Top, Right, Bot.
    static const float kOutSide[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    // An inner corner uses other diagonals than an outer one: Left is the lower left here, the
    // upper left in kOutSide.
    static const float kInterior[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // With s at 0.38, a Left piece of half B sits at x - 0.38, y + 0.19, the middle of the left
    // edge's upper half.
    static const float kLineB[4][2] = {{-1, 0.5f}, {0.5f, 1}, {1, 0.5f}, {0.5f, -1}};
    static const float kLineA[4][2] = {{-1, -0.5f}, {-0.5f, 1}, {1, -0.5f}, {-0.5f, -1}};
    const float(*table)[2] = cornerType == CornerType::OutSide    ? kOutSide
                             : cornerType == CornerType::Interior ? kInterior
                             : ab == CornerABType::B              ? kLineB
                                                                  : kLineA;
    const engine::Vec3 centre = GameManage::GetPositionByRowCol(row, col);
    // A direction outside 0 to 3 takes the first offset instead of reading past the table.
    const int i = d >= 0 && d < 4 ? d : 0;
    transform()->SetLocalPosition({centre.x + table[i][0] * s, centre.y + table[i][1] * s, 0});
}
