#pragma once
// The in-level boosters beside the board: the hammer (4) clears one piece,
// the brush (5) the piece's column, the glove (6) its row, and the windmill
// (9) deals the board again. A press on a button selects its booster (the
// board dims, a tip explains it); while one is selected the board step hands
// its input to UseProp, which applies it where a touch is released. Each use
// takes one from the player's stock, except on the booster's unlock level
// and inside the tutorial; an empty stock opens the purchase window instead.
//
// The same component carries the level's developer switch (LoadCDK): a
// developer build asks two addresses held in the settings store and shows
// the developer buttons when one answers with the reply word.
//
// Lives on the root of "UI/GameScene/GameSceneProp", placed under the level
// scene's canvas.
#include <array>
#include <cstdint>
#include <string>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "framework/GlobalEvent.h"

class Candy;

class GameSceneProp : public engine::Behaviour {
public:
    static constexpr const char* Template = "UI/GameScene/GameSceneProp";
    static constexpr const char* HammerFX = "FXPre/Prop/fx_prop_chuizi";
    static constexpr const char* TouchFlashFX = "FXPre/Prop/fx_prop_shuazi_dian";
    static constexpr const char* ColumnSweepFX = "FXPre/Prop/fx_prop_shuazi";
    static constexpr const char* RowSweepFX = "FXPre/Prop/fx_prop_chanzi";
    static constexpr const char* WindmillFX = "FXPre/Prop/fx_prop_fengche";
    // Names in the settings store of the developer switch: the host both
    // addresses live on and the word its answer must be. Nothing ships, so
    // the switch asks nobody until a developer sets them.
    static constexpr const char* DebugHostSetting = "LevelDebugSwitchHost";
    static constexpr const char* DebugReplySetting = "LevelDebugSwitchReply";
    static constexpr int kRestOrder = 21;
    static constexpr int kRaisedOrder = 50;

    static GameSceneProp* Instance() { return s_instance.Get(); }

    // The boosters of the level, in button order.
    static constexpr std::array<int, 4> kIds{4, 5, 6, 9};
    // The level a booster unlocks at (8, 13, 18, 24); 0 for another id.
    static int UnlockLevel(int id);
    // A booster can be used from the moment its unlock level is the next level.
    static bool IsUnlocked(int id, std::int32_t levelsPassed);
    // Set by the developer switch; lets the settings menu show its debug item.
    static bool isDebug;

    // One booster's button and state.
    struct Button {
        int id = 0;
        engine::Ref<engine::GameObject> root, lock, unlock, unlock2, numObj, add, selectObj;
        engine::Ref<engine::Text> num;
        engine::Ref<engine::Canvas> canvas;
        bool selected = false;  // selectProp<id>
        bool inUse = false;     // inUseProp<id>: from the accepted release to its end routine
    };
    std::array<Button, 4> buttons;
    engine::Ref<engine::GameObject> propMask, propTip, debugObj;
    engine::Ref<engine::Image> propTipIcon;
    engine::Ref<engine::Text> propTipTitle, propTipText;
    std::array<engine::SpritePtr, 4> propTipImg;
    // Some booster is selected.
    bool selectProp = false;
    // The piece under the last accepted release.
    engine::Ref<Candy> SelectCandy;

    Button* Find(int id);
    bool IsSelected(int id) const;
    bool InUse(int id) const;
    // The drawing order of a booster's button (0 without a canvas).
    int ButtonOrder(int id) const;

    void Refresh();
    void RefreshProp(const ObjectArray& args);
    void OnClickProp(int id);
    void OnClickProp4() { OnClickProp(4); }
    void OnClickProp5() { OnClickProp(5); }
    void OnClickProp6() { OnClickProp(6); }
    void OnClickProp9() { OnClickProp(9); }
    // Every frame while a booster is selected (the board step calls it).
    void UseProp();
    bool OnPropSelecting() const;
    void ClosePropSelecting();
    void SetDebug(bool show);
    bool IsShowDebugBT() const;
    // Every piece on the board is idle.
    bool CanClickProp() const;
    void ShowPorpTip(int propid);
    void HidePropTip();
    void UseProp4(Candy* piece);
    // iDir 1 sweeps the piece's column, 2 its row.
    void UseProp5(Candy* piece, int iDir);
    void UseProp9();
    // One request of the developer switch.
    void LoadCDK(const std::string& url);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // Notes whether the press that began this frame began on the board with
    // no window over it; only such a press can apply a booster.
    void Update() override;

private:
    // The booster may be pressed: unlocked by the levels passed, or taught by
    // the tutorial that runs (free and usable there, whatever the lock).
    bool Usable(int id) const;
    bool pressOnBoard_ = false;
    // What every application does: stock, analytics, the use count.
    void Consume(int id);
    bool FreeUse(int id) const;
    void SetOrder(int id, int order);
    void EndSelection(int id, bool keepOrder);
    engine::GameObject* MakeFX(const char* path, engine::Vec3 world);
    engine::Routine RemoveCandy(engine::Ref<Candy> piece, engine::Ref<engine::GameObject> fx);
    void Prop5End(engine::Ref<engine::GameObject> fx, int id);
    engine::Routine SweepEnd(engine::Ref<engine::GameObject> fx, int id);
    engine::Routine ResetCandy(engine::Ref<engine::GameObject> fx);
    engine::Routine DelayDown(int row, int col, float delay, bool affectD);
    EventHandle refreshHandle_;

    static engine::Ref<GameSceneProp> s_instance;
};
