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

    // ---- specials at work: rockets, blasts, bolts, merges, swap, HUD ----
    // Bolt, glow and hit templates of the colour ball and the magic ball; a
    // level scene may point them at other art.
    std::string caiqiu_line = "FXPre/Caiqiu/Caiqiu_bolt/caiqiu_line";
    std::string caiqiu_light = "FXPre/Caiqiu/Caiqiu_bolt/caiqiu_light";
    std::string caiqiu_hit = "FXPre/Caiqiu/Caiqiu_bolt/caiqiu_hit";
    std::string moqiu_line = "FXPre/Moqiu/Moqiu_bolt/moqiu_line";
    std::string moqiu_light = "FXPre/Moqiu/Moqiu_bolt/moqiu_light";
    std::string moqiu_hit = "FXPre/Moqiu/Moqiu_bolt/moqiu_hit";
    // Sprites of the merge lights; element 0 is shown.
    std::vector<std::string> Skill_Compose{"FXPre/Candy_skill_compose/Candy_skill_3HV_compose/zi_light"};

    // One half of a rocket: where it starts along the sweep's axis, how far
    // and how long it flies (12.5 units a second), whether it stops short
    // (and bursts there) and its turn in degrees.
    struct RocketFlight {
        float start = 0;
        float distance = RocketDis;
        float duration = RocketTime;
        bool stops = false;
        float angle = 0;
        bool operator==(const RocketFlight&) const = default;
    };
    // The forward half (right or up) and the backward half (left or down) of
    // a rocket whose cell centre is at `centre` on the axis, with the sweep's
    // stop points on that axis.
    static std::array<RocketFlight, 2> RocketFlights(float centre, const std::vector<float>& stops, bool vertical);
    // Where b lies from a: 1 left, 2 right (same row), 3 below, 4 above.
    static int DirectionCode(const Candy* a, const Candy* b);
    // The turn about the viewing axis for a direction code; false (and no
    // turn) for any other value.
    static bool DirectionAngle(int code, float& degrees);

    // Stop points are board positions, at most one on each side of the sweep.
    void PlaySkillEff_H(int row, int col, int type, const std::vector<engine::Vec3>& stopPos);
    void PlaySkillEff_V(int row, int col, int type, const std::vector<engine::Vec3>& stopPos);
    void PlaySkillEff_3H(int row, int col, int type, const std::vector<engine::Vec3>& stopPos1,
                         const std::vector<engine::Vec3>& stopPos2, const std::vector<engine::Vec3>& stopPos3);
    void PlaySkillEff_3V(int row, int col, int type, const std::vector<engine::Vec3>& stopPos1,
                         const std::vector<engine::Vec3>& stopPos2, const std::vector<engine::Vec3>& stopPos3);
    void PlaySkillEffT(int row, int col, int type);
    void PlaySkillEffT2(int row, int col, int type);
    void PlaySkillEffQiQiu(int row, int col, int type);
    void PlayTntBoomAnim(Candy* candy);
    void PlayTwoTNT(Candy* candy1, Candy* candy2, std::function<void()> action);
    void PlayBoomAnim(Candy* candy, float time, int index);
    // The big blast's ripple; extends the board's busy-until time.
    void PlayBoomAnim2(Candy* candy, float time);
    // Pieces on the square of the radius around the cell, rows then columns ascending.
    static std::vector<Candy*> GetRound(int row, int col, int index);
    void PlayTShakeEff(Candy* candy);
    void PlayFShakeEff(Candy* candy);
    // The caller keeps the returned copy and removes it.
    engine::GameObject* PlayCaiqiuUsed(Candy* candy);
    void PlayCaiqiuLight(engine::GameObject* obj);
    void PlaySkillCEff(Candy* candy1, Candy* candy2, float delayTime, float time);
    void PlayCaiqiuHit(engine::GameObject* obj);
    void PlaySkillMQEff(Candy* candy1, Candy* candy2, float delayTime, float time);
    void PlayMQLight(engine::GameObject* obj, float time);
    void PlayMQHit(engine::GameObject* obj);
    void PlayAirplaneBomb(Candy* candy);
    void PlayAirPlaneClear(int row, int col);
    void PlaySkillSwopCC(float pos_x, float pos_y);
    void PlaySkillComposeCC(float pos_x, float pos_y);
    void PlaySkillComposeCCEnd(float pos_x, float pos_y);
    void PlayCandySkillComposeHVLight(Candy* candy, float tiem);
    void PlayCandySkillComposeHVBoom(Candy* candy);
    void PlayBBoom(Candy* candy1, Candy* candy2, float delaytime);
    void PlayFHVswap(Candy* candy1, Candy* candy2, float time);
    void PlayCandySwop(Candy* candy, int Direction);
    void PlayCandyCompose(Candy* candy);
    void PlayCaiqiuGenerate(Candy* candy);
    void PlayNewPropEff(Candy* candy);
    static void PlayScale(engine::Transform* trs);
    void PlayUICollect(const std::string& name, int index);

    // ---- obstacles animating on themselves (EffectObstacleFX.cpp) ----
    // What each picks, by the piece's state; a missing skeleton plays nothing.
    static std::string YanliaopingLvAnimation(int level);  // "1" when level 3 goes, ...
    static std::string YanliaopingLvPath(int level);       // "" for a level other than 1..3
    static std::string JiezhiHeChangeAnimation(const std::string& key);
    static std::string JiezhiHeRestAnimation(const std::string& opening);  // loops once it has played
    static std::string GTonAnimation(int hitsLeft);
    static std::string CaidengColour(int clrIndex);  // "" for an index other than 0..3
    // color is only logged; level 1..3 is the level being lost.
    void PlayYanliaopingLv(Candy* candy, int color, int level);
    // The ring box opening one step; it rests open once the opening has played.
    void PlayJiezhiHeChange(Candy* candy);
    void PlayGTon(Candy* candy, int type);
    void PlayCaidengIdle(int clrIndex, engine::GameObject* target1);
    void PlayCaidengSwing(int clrIndex, engine::GameObject* target1);
    void PlayCaidengGet(int clrIndex, engine::GameObject* target1, engine::GameObject* target2);
    void PlayCaidengRemove1(Candy* candy);
    void PlayBreadmaker(Candy* candy, const std::string& name);
    // Hides the piece's sprite while the fish plays; with end false it comes
    // back when the animation is over (or given up on).
    void PlayFishRemove(Candy* candy, const std::string& name, bool isFish, bool end);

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
    // Every skill fires through the skill dispatcher (SkillManage).
    void UseSkill(Candy* piece, SkillType type, int candyType, Candy* exclude,
                  const std::vector<CellPos>* skip) override;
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
    void PlayCandySwop(Candy*, int direction) override;
    void PlayCandyCompose(Candy*) override;
    void PlayCaiqiuGenerate(Candy*) override;
    // -- obstacles animating on themselves --
    void PlayYanliaopingLv(Candy*, int colour, int level) override;
    void PlayGTon(Candy*, bool vertical) override;
    void PlayCaidengIdle(int colour, engine::GameObject* pane) override;
    void PlayCaidengSwing(int colour, engine::GameObject* pane) override;
    void PlayCaidengGet(int colour, engine::GameObject* pane, engine::GameObject* icon) override;
    void PlayCaidengRemove1(Candy*) override;
    void PlayBreadmaker(Candy*, const std::string& anim) override;
    void PlayFishRemove(Candy*, const std::string& anim, bool withFish, bool end) override;

    // Runs one effect step, logging what escapes it.
    static void Guard(const char* name, const std::function<void(EffectManage&)>& step);
};
