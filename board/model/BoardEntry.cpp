/*
 * Gets the board ready for the engine and can jump straight into one level. Registration ties each
 * component type to a name, and it has to come before the scene is loaded, since the scene and the
 * board's templates refer to components by those names. The direct entry then goes through three
 * steps: read the level as a check, leave the level number for the board, load the scene.
 */
#include "board/model/BoardEntry.h"

#include "board/model/CandyGameManage.h"
#include "board/model/CandyObj.h"
#include "board/model/CandyObjClock.h"
#include "board/model/Collect.h"
#include "board/model/Corner.h"
#include "board/model/Down.h"
#include "board/model/Floor.h"
#include "board/model/GuideManage.h"
#include "board/model/LevelManage.h"
#include "board/model/ResManage.h"
#include "board/model/Resolution.h"
#include "board/model/Top.h"
#include "engine/ComponentRegistry.h"
#include "engine/Runtime.h"

namespace board {

void RegisterBoardComponents() {
    using engine::ComponentRegistry;
    // The string is the key that data refers to, so renaming a C++ class must leave its string
    // unchanged.
    ComponentRegistry::Register<CandyGameManage>("CandyGameManage");
    ComponentRegistry::Register<ResManage>("ResManage");
    ComponentRegistry::Register<Res>("Res");
    ComponentRegistry::Register<MyResManage>("MyResManage");
    ComponentRegistry::Register<Resolution>("Resolution");
    ComponentRegistry::Register<CandyObj>("CandyObj");
    ComponentRegistry::Register<CandyObjClock>("CandyObjClock");
    ComponentRegistry::Register<CandyTransform>("CandyTransform");
    ComponentRegistry::Register<CandyPool>("CandyPool");
    ComponentRegistry::Register<FloorObj>("FloorObj");
    ComponentRegistry::Register<FloorPool>("FloorPool");
    ComponentRegistry::Register<FloorMaskObj>("FloorMaskObj");
    ComponentRegistry::Register<MaskPool>("MaskPool");
    ComponentRegistry::Register<TopObj>("TopObj");
    ComponentRegistry::Register<TopPool>("TopPool");
    ComponentRegistry::Register<DownObj>("DownObj");
    ComponentRegistry::Register<DownPool>("DownPool");
    ComponentRegistry::Register<CollectObj>("CollectObj");
    ComponentRegistry::Register<CollectPool>("CollectPool");
    ComponentRegistry::Register<DownCollectObj>("DownCollectObj");
    ComponentRegistry::Register<CornerObj>("CornerObj");
    ComponentRegistry::Register<CornerPool>("CornerPool");
    ComponentRegistry::Register<GuideMaskPool>("GuideMaskPool");
    ComponentRegistry::Register<ChuanSongMen>("ChuanSongMen");
}

void EnterLevelDirect(int level, bool difficult) {
    // Only checked here: the board's own start makes it the live level.
    LevelManage::ReadLevel(level, 0, difficult);
    auto& rt = engine::Runtime::Get();
    // Guarded so that a second direct entry in the same run does not register the scene again.
    if (!rt.HasScene("GameScene")) rt.RegisterScene("GameScene");
    // Must precede the load: LoadSceneNow runs at once, and the board reads this choice when it
    // starts.
    CandyGameManage::SetDirectLevel(level, difficult);
    rt.LoadSceneNow("GameScene");
}

}  // namespace board
