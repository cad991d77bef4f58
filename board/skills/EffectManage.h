#pragma once
// The effect library: every removal and obstacle change on the board is shown
// through one of its Play operations. An effect is a copy of a template under
// "FXPre/", made fresh or taken from a pool, placed on a cell under the
// board's effect parent (or under a piece), coloured by the piece's colour
// where it has to be, and removed after a fixed lifetime. Effects never touch
// the grids, the goals or the score.
//
// One library serves every level: the first copy is kept across scene
// changes (Ensure) and binds its effect parent again in each level scene.
// It registers itself as the board's effects seam (EffectSkills).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/model/BoardServices.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "framework/SceneObjectManager.h"

class Candy;
class Top;

// Pooled effect templates carry this; the pool hooks have nothing to do.
class CandyParPool : public PoolObject {};

// What one effect operation shows, as data: the copies it makes and the
// sounds it plays. The Play operations build one and run it, so which effect
// a kind picks can be checked without a scene.
struct EffectShot {
    std::string path;
    float lifetime = 2;
    bool pooled = false;
    engine::Vec3 offset{};  // from the cell centre
    std::string animation;  // played on track 0 when not empty
    bool operator==(const EffectShot&) const = default;
};
struct EffectPlan {
    std::vector<EffectShot> shots;
    std::vector<data::AudioKey> sounds;
    // Cake stages 1 to 3 switch off an earlier cake effect on the same cell.
    bool clearCakeOnCell = false;
};

class EffectManage : public engine::Behaviour {
public:
    static constexpr const char* ParticleParentName = "-FXobJ";
    static constexpr float RocketDis = 10;
    static constexpr float RocketTime = 0.8f;
    static constexpr float kHalfCell = 0.38f;
    static constexpr float kQuarterCell = 0.19f;
    // What waits for an animation that reports no length waits this long.
    static constexpr float kAnimationFallback = 2.0f;

    static EffectManage* Instance() { return s_instance.Get(); }
    // The library, made (and kept across scenes) on first use.
    static EffectManage* Ensure();

    // The parent of effects placed at a cell: the scene's "-FXobJ", else the
    // board's effect parent. Null when the scene has neither.
    engine::Transform* ParticleParent();
    // A copy of the template under the parent at the local position, removed
    // after the lifetime (never when lifetime < 0). Pooled copies go back to
    // their pool. A missing template throws, as the scene objects do.
    engine::GameObject* Spawn(const std::string& path, engine::Transform* parent, engine::Vec3 local, float lifetime,
                              bool pooled);
    // Removes a copy after the seconds: back to its pool when it has one.
    static void Release(engine::GameObject* copy, float seconds);
    // Runs a plan at a cell: each shot under ParticleParent at the cell centre
    // plus its offset, then the sounds.
    void Run(const EffectPlan& plan, int row, int col);
    // Colours the named child of a copy by a candy colour 0..5 (a missing
    // child or an other colour is skipped).
    static void Colour(engine::GameObject* copy, const std::string& child, int candyType);
    static engine::Color CandyColour(int candyType);

    // ---- what each operation picks ----
    static EffectPlan CandyRemovePlan();
    static EffectPlan CandyRemoveLightPlan();
    static EffectPlan Remove2Plan(int candyType, bool isRemove, bool quick);
    static EffectPlan TopRemovePlan(const std::string& key);
    static EffectPlan DownRemovePlan(int kind);
    static EffectPlan YunduoPushPlan(int row, int col, int row2, int col2, std::string& showAnimation);
    static EffectPlan GTonClearPlan(int type);
    static EffectPlan SuimujiClearPlan(int candyType);
    static EffectPlan FadeOutPlan(int clrIndex);
    static std::string CratePath(int candyType);

    // ---- operations ----
    void PlayCandyRemove(Candy* candy);
    void PlayCandyRemoveLight(Candy* candy);
    void PlayCandyRemove2(Candy* candy, bool isRemove, bool quick);
    void PlayTopRemove(Top* top);
    void PlayDownRemove(int row, int col, int kind);
    void PlayYunduoPush(int row, int col, int row2, int col2);
    void PlayHcRemove(int row, int col);
    void PlayHoneyRemove(int row, int col);
    void PlayJamLianyi(int row, int col);
    void PlayJamBaodian(int row, int col);
    void PlayCandyRemoveClock(Candy* candy);
    void PlayYanliaopingClear(Candy* candy);
    void PlayGTonClear(Candy* candy, int type);
    void PlaySuimujiClear(Candy* candy);
    void PlaySuimujiBomb(Candy* candy);
    void PlayCaidengRemove2(Candy* candy);
    void playHzBomb(Candy* candy);
    void PlayFadeOut(int clrIndex, engine::GameObject* target, int row, int col);

    // Every copy made, for the board's tests to read (path and local position).
    std::function<void(const std::string&, engine::Vec3)> onSpawn;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static engine::Ref<EffectManage> s_instance;
    engine::Ref<engine::Transform> m_particleParent;
};

// The board's effects seam, played by the library. Each step is guarded: an
// effect that fails is logged and the removal that asked for it goes on.
class EffectSkills : public BoardSkills {
public:
    void PlayCandyRemove(Candy*) override;
    void PlayCandyRemove2(Candy*, bool isRemove, bool quick) override;
    void PlayCandyRemoveLight(Candy*) override;
    void PlayTopRemove(Top*) override;
    void PlayDownRemove(int row, int col, int kind) override;
    void PlayYunduoPush(int row, int col, int row2, int col2) override;
    void PlayHcRemove(int row, int col) override;
    void PlayCandyRemoveClock(Candy*) override;
    void PlayYanliaopingClear(Candy*) override;
    void PlayGTonClear(Candy*, bool vertical) override;
    void PlaySuimujiClear(Candy*) override;
    void PlaySuimujiBomb(Candy*) override;
    void PlayCaidengRemove2(Candy*) override;
    void playHzBomb(Candy*) override;
    void PlayFadeOut(int segment, engine::GameObject* segmentObj, int row, int col) override;

    // Runs one effect step, logging what escapes it.
    static void Guard(const char* name, const std::function<void(EffectManage&)>& step);
};
