#include "board/mechanics/BoardLook.h"

#include <cstring>
#include <type_traits>

#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"

namespace {

enum PieceBit : std::uint8_t { kCanDrop = 1, kCanChange = 2, kRemoveByC = 4, kBringDown = 8 };
enum TopBit : std::uint8_t { kWillDestroy = 1, kDownMatch = 2 };

}  // namespace

// Compared byte for byte: every byte of a cell is a field.
static_assert(std::has_unique_object_representations_v<CellLook>);

bool BoardLook::operator==(const BoardLook& o) const {
    return board == o.board && width == o.width && height == o.height && levelLoad == o.levelLoad &&
           collectLine == o.collectLine && cells.size() == o.cells.size() &&
           (cells.empty() || std::memcmp(cells.data(), o.cells.data(), cells.size() * sizeof(CellLook)) == 0);
}

void BoardLook::Take(GameManage& b) {
    board = b.id();
    width = DataManage::GribWidth;
    height = DataManage::GribHeight;
    const auto& level = LevelManage::Instance();
    levelLoad = level.loadCount;
    collectLine = level.iDownCollectIndex;
    cells.resize(static_cast<std::size_t>(width > 0 && height > 0 ? width * height : 0));
    // The layer grids are read directly: inside the board's size they answer
    // as GetCandy, GetTop and GetFloor do. Grids of the board's size are
    // walked in their own order, which is the same.
    auto sized = [&](const auto& grid) { return grid.height() == height && grid.width() == width; };
    const bool flat = sized(b.CandyObjArray) && sized(b.TopObjArray) && sized(b.FloorObjArray);
    const auto* pieces = b.CandyObjArray.cells();
    const auto* tops = b.TopObjArray.cells();
    const auto* floors = b.FloorObjArray.cells();
    // The object registry does not change during the walk (nothing here makes
    // or ends an object), so its slots are looked up from one read of it.
    const auto* slots = engine::detail::g_objectSlots.data();
    const std::size_t slotCount = engine::detail::g_objectSlots.size();
    auto resolve = [&](engine::ObjectId id) -> engine::Object* {
        if (id.slot == 0 || id.slot >= slotCount) return nullptr;
        const auto& s = slots[id.slot];
        return s.generation == id.generation ? s.object : nullptr;
    };
    CellLook* l = cells.data();
    std::size_t i = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c, ++l, ++i) {
            *l = CellLook{};
            Candy* p = flat ? static_cast<Candy*>(resolve(pieces[i].id())) : b.CandyObjArray.Get(r, c);
            Top* t = flat ? static_cast<Top*>(resolve(tops[i].id())) : b.TopObjArray.Get(r, c);
            Floor* f = flat ? static_cast<Floor*>(resolve(floors[i].id())) : b.FloorObjArray.Get(r, c);
            if (p) {
                l->piece = p->id();
                l->candyType = p->candyType;
                l->baseType = p->iBaseType();
                l->row = p->row;
                l->col = p->col;
                l->state = static_cast<std::uint8_t>(p->state);
                l->moveState = static_cast<std::uint8_t>(p->moveState);
                l->skill = static_cast<std::uint8_t>(p->nowSkillType);
                // IsCanChange answers isCanChange; CanMatch3 answers by the
                // piece's class and kind, both held here already.
                l->pieceBits = static_cast<std::uint8_t>((p->isCanDrop ? kCanDrop : 0) | (p->isCanChange ? kCanChange : 0) |
                                                         (p->removeByC ? kRemoveByC : 0) |
                                                         (p->key.size() == 1 && p->key[0] == 'H' ? kBringDown : 0));
            }
            if (t) {
                l->top = t->id();
                l->topBits = static_cast<std::uint8_t>((t->willDestroy ? kWillDestroy : 0) | (t->isDownMatch() ? kDownMatch : 0));
            }
            if (f) {
                l->floor = f->id();
                l->floorInits = f->InitCount();
            }
        }
}
