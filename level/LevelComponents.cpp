/*
 * Ties the names that templates use for level windows, scene parts and board effects to their C++
 * types, and puts the level's real result windows in place of the default ones. The two calls fill
 * different stores: the first the component registry, the second the current runtime's
 * LevelServices state. Neither opens a window; they prepare what later lookups and level-end calls
 * find.
 */
#include "level/LevelComponents.h"

#include "board/skills/EffectManage.h"
#include "board/skills/LineAnim.h"
#include "engine/ComponentRegistry.h"
#include "level/BuyMoveWindow.h"
#include "level/BuyPropWindow.h"
#include "level/DailyTaskFly.h"
#include "level/ExitGameWindow.h"
#include "level/GamePauseWindow.h"
#include "level/LevelResultWindows.h"
#include "level/LianshengWindow.h"
#include "level/PropShowTipsWindow.h"
#include "level/RePlayWindow.h"
#include "level/TipWinWindow.h"
#include "level/WinWindow.h"
#include "level/GameGuide.h"
#include "level/GameScene.h"
#include "level/GuideHighlightMask.h"
#include "level/GameSceneFX.h"
#include "level/GameSceneProp.h"
#include "level/GameSceneRole.h"
#include "level/GameSceneSetting.h"
#include "level/PlayWindow.h"
#include "level/PropUnlockWindow.h"
#include "level/RaceLamp.h"
#include "level/ReadyGoWindow.h"

namespace level {

void RegisterLevelComponents() {
    using engine::ComponentRegistry;
    // The string is the key a template is matched by, so it has to agree letter for letter with
    // the name written there. A class can be renamed while its key stays; changing the key cuts
    // off the templates that use it.
    ComponentRegistry::Register<PlayWindow>("PlayWindow");
    ComponentRegistry::Register<DailyTaskFly>("DailyTaskFly");
    ComponentRegistry::Register<WindowCreateProp>("WindowCreateProp");
    ComponentRegistry::Register<SelectProp>("SelectProp");
    ComponentRegistry::Register<RaceLamp>("RaceLamp");
    ComponentRegistry::Register<BuyPropWindow>("BuyPropWindow");
    ComponentRegistry::Register<ReadyGoWindow>("ReadyGoWindow");
    ComponentRegistry::Register<PropUnlockWindow>("PropUnlockWindow");
    // A key stands for one exact type, so this variant needs its own entry beside
    // PropUnlockWindow.
    ComponentRegistry::Register<PropUnlock2Window>("PropUnlock2Window");
    ComponentRegistry::Register<TipWinWindow>("TipWinWindow");
    ComponentRegistry::Register<WinWindow>("WinWindow");
    ComponentRegistry::Register<BuyMoveWindow>("BuyMoveWindow");
    ComponentRegistry::Register<RePlayWindow>("RePlayWindow");
    ComponentRegistry::Register<PropShowTipsWindow>("PropShowTipsWindow");
    ComponentRegistry::Register<GamePauseWindow>("GamePauseWindow");
    ComponentRegistry::Register<ExitGameWindow>("ExitGameWindow");
    ComponentRegistry::Register<ExitGameLianshengWindow>("ExitGameLianshengWindow");
    ComponentRegistry::Register<LianshengWindow>("LianshengWindow");
    ComponentRegistry::Register<GameScene>("GameScene");
    ComponentRegistry::Register<GameGuide>("GameGuide");
    ComponentRegistry::Register<GuideHighlightMask>("GuideHighlightMask");
    ComponentRegistry::Register<GameSceneProp>("GameSceneProp");
    ComponentRegistry::Register<GameSceneFX>("GameSceneFX");
    ComponentRegistry::Register<GameSceneADSRewardBtn>("GameSceneADSRewardBtn");
    ComponentRegistry::Register<GameSceneRole>("GameSceneRole");
    ComponentRegistry::Register<GameSceneSetting>("GameSceneSetting");
    // The board's effect library is first used by the level scene.
    ComponentRegistry::Register<EffectManage>("EffectManage");
    // These effect types come from the board/skills headers, so registering them with the board's
    // own set too would enter the same keys twice.
    ComponentRegistry::Register<CandyParPool>("CandyParPool");
    ComponentRegistry::Register<LineAnim>("LineAnim");
    ComponentRegistry::Register<MQLineAnim>("MQLineAnim");
}

// The runtime's state shares ownership of the object, which lives there until the next
// SetEndWindows call or the runtime's end. A new runtime starts with the defaults again.
void RegisterLevelWindows() { LevelServices::SetEndWindows(std::make_shared<LevelResultWindows>()); }

}  // namespace level
