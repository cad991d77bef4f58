#include "level/LevelComponents.h"

#include "board/skills/EffectManage.h"
#include "board/skills/LineAnim.h"
#include "engine/ComponentRegistry.h"
#include "level/BuyPropWindow.h"
#include "level/GameScene.h"
#include "level/LevelStandIn.h"
#include "level/PlayWindow.h"
#include "level/PropUnlockWindow.h"
#include "level/RaceLamp.h"
#include "level/ReadyGoWindow.h"

namespace level {

void RegisterLevelComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<PlayWindow>("PlayWindow");
    ComponentRegistry::Register<WindowCreateProp>("WindowCreateProp");
    ComponentRegistry::Register<SelectProp>("SelectProp");
    ComponentRegistry::Register<RaceLamp>("RaceLamp");
    ComponentRegistry::Register<BuyPropWindow>("BuyPropWindow");
    ComponentRegistry::Register<ReadyGoWindow>("ReadyGoWindow");
    ComponentRegistry::Register<PropUnlockWindow>("PropUnlockWindow");
    ComponentRegistry::Register<PropUnlock2Window>("PropUnlock2Window");
    ComponentRegistry::Register<LevelStandIn>("LevelStandIn");
    ComponentRegistry::Register<GameScene>("GameScene");
    // The board's effect library is first used by the level scene.
    ComponentRegistry::Register<EffectManage>("EffectManage");
    ComponentRegistry::Register<CandyParPool>("CandyParPool");
    ComponentRegistry::Register<LineAnim>("LineAnim");
    ComponentRegistry::Register<MQLineAnim>("MQLineAnim");
}

}  // namespace level
