/*
 * Turns board events such as a removal or a cloud push into short-lived visual copies and sounds.
 * A call on the board seam enters EffectSkills, whose Guard looks up the single EffectManage and
 * runs the matching Play method. That method either builds an EffectPlan and hands it to Run, or
 * calls Spawn directly when it needs the copy afterwards to colour, scale or animate it. Spawn
 * creates or borrows the copy and books its removal through Release. Awake has to install the
 * instance and the seam before seam calls show anything, and placement depends on the cached
 * effect parent found by ParticleParent.
 */
#include "board/skills/EffectManage.h"

#include <exception>

#include "board/model/Candy.h"
#include "board/model/GameManage.h"
#include "board/model/Top.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Skeleton.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tween.h"

// Empty until an Awake claims it and again after that same object is destroyed, so Instance() can
// return null and callers have to check.
engine::Ref<EffectManage> EffectManage::s_instance;

namespace {

constexpr const char* kCandyRemove = "FXPre/Remove/candy_remove";
constexpr const char* kCandyRemoveLight = "FXPre/Remove/candy_remove_light";

// Leaves pooled false and animation empty; a builder that wants either one sets it on the returned
// shot or on the last element of the plan.
EffectShot Shot(std::string path, float lifetime, engine::Vec3 offset = {}) {
    EffectShot s;
    s.path = std::move(path);
    s.lifetime = lifetime;
    s.offset = offset;
    return s;
}

// The result is used as a local position under the effect parent, not as a world position, so that
// parent has to share the board's coordinate frame.
engine::Vec3 Cell(int row, int col) { return GameManage::GetPositionByRowCol(row, col); }

}  // namespace

// Returns the existing library when there is one, so repeated calls do not stack up objects. The
// new object is marked to outlive scene loads, which is what lets one instance carry on from level
// to level.
EffectManage* EffectManage::Ensure() {
    if (auto* lib = Instance()) return lib;
    auto* go = engine::GameObject::Create("EffectManage");
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<EffectManage>();
}

void EffectManage::Awake() {
    // A second library arriving with a new scene means the cached parent may belong to the old
    // one. Clearing it makes the next ParticleParent call search again, and the early return keeps
    // the newcomer from replacing the instance or the seam.
    if (Instance() && Instance() != this) {
        // The first library serves every level: it only rebinds its parent.
        Instance()->m_particleParent = nullptr;
        engine::Destroy(gameObject());
        return;
    }
    s_instance = engine::Ref<EffectManage>(this);
    BoardServices::SetSkills(std::make_shared<EffectSkills>());
}

void EffectManage::OnDestroy() {
    // A discarded duplicate also passes through here. Without this test its destruction would
    // clear the instance and disconnect the seam while the real library is still in use.
    if (s_instance.Get() != this) return;
    s_instance = nullptr;
    BoardServices::SetSkills(nullptr);
}

// Looks up the parent lazily and caches it. The search runs again only when the cached reference
// yields nothing, as after Awake has cleared it. The named scene object wins over the board's own
// field, and the result can still be null, so callers that dereference it must test it first.
engine::Transform* EffectManage::ParticleParent() {
    if (auto* p = m_particleParent.Get()) return p;
    if (auto* named = engine::GameObject::Find(ParticleParentName)) {
        m_particleParent = engine::Ref<engine::Transform>(named->transform());
    } else if (auto* board = GameManage::Instance()) {
        m_particleParent = board->FXObjParent;
    }
    return m_particleParent.Get();
}

// Works in a fixed order: obtain the copy, place it, start its particle systems, book its removal,
// then report it. Only the pool lookup is caught here; an exception from CreateObject travels on
// to the caller, and for seam calls it ends in Guard. A null copy ends the call with no report to
// onSpawn.
engine::GameObject* EffectManage::Spawn(const std::string& path, engine::Transform* parent, engine::Vec3 local,
                                        float lifetime, bool pooled) {
    engine::GameObject* copy = nullptr;
    if (pooled) {
        try {
            copy = SceneObjectManager::GetPoolObject(path, parent);
        } catch (const std::exception& e) {
            // A template made without its pool component still shows, made fresh.
            engine::Log::Warning(std::string("EffectManage: ") + e.what());
            pooled = false;
        }
    }
    if (!copy) copy = SceneObjectManager::CreateObject(path, parent);
    if (!copy) return nullptr;
    copy->transform()->SetLocalPosition(local);
    // Particle systems are started explicitly on the copy and its children, because a copy taken
    // from a pool may have played before.
    for (auto* ps : copy->GetComponentsInChildren<engine::ParticleSystem>()) ps->Play();
    // A lifetime of 0 still books a removal, with no delay. A negative one books nothing, which
    // leaves the caller to remove the copy, as PlayTopRemove and PlayCandyRemoveClock do.
    if (lifetime >= 0) Release(copy, lifetime);
    if (onSpawn) onSpawn(path, local);
    return copy;
}

// The choice rests on the component found on the copy, not on how it was requested, so a copy that
// carries a PoolObject goes back to the pool even if Spawn was called with pooled false.
void EffectManage::Release(engine::GameObject* copy, float seconds) {
    if (!copy) return;
    if (copy->GetComponent<PoolObject>()) SceneObjectManager::DestroyPoolObject(copy, seconds);
    else engine::Destroy(copy, seconds);
}

void EffectManage::Run(const EffectPlan& plan, int row, int col) {
    auto* parent = ParticleParent();
    const engine::Vec3 at = Cell(row, col);
    // Earlier cake copies are switched off before the new shots are spawned. In the other order
    // the new cake effect would match the same name and position and be hidden at once.
    if (plan.clearCakeOnCell && parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            auto* child = parent->GetChild(i);
            // The squared distance is compared with 1e-10, so a child counts as being on this cell
            // only within 0.00001 units. Matching copies are deactivated, not destroyed; their
            // booked removal is left alone.
            const engine::Vec3 d = child->localPosition() - at;
            if (child->gameObject()->name().rfind("cake_Remove", 0) == 0 && d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f)
                child->gameObject()->SetActive(false);
        }
    }
    for (const auto& shot : plan.shots) {
        // A shot that yields no copy, or a copy with no skeleton, skips just its animation. The
        // remaining shots and the sounds still run.
        auto* copy = Spawn(shot.path, parent, at + shot.offset, shot.lifetime, shot.pooled);
        if (copy && !shot.animation.empty())
            if (auto* anim = copy->GetComponentInChildren<engine::SkeletonAnimation>())
                anim->state().SetAnimation(0, shot.animation, false);
    }
    for (auto key : plan.sounds) BoardServices::Audio().PlaySFX2D(key);
}

engine::Color EffectManage::CandyColour(int candyType) {
    // Indexed directly by candy type, so the table length and the 0 to 5 check below have to
    // change together. Other types get opaque white.
    static constexpr engine::Color kColours[] = {
        {0.90f, 0.22f, 0.21f, 1}, {1.00f, 0.84f, 0.25f, 1}, {0.12f, 0.53f, 0.90f, 1},
        {0.26f, 0.63f, 0.28f, 1}, {0.93f, 0.38f, 0.57f, 1}, {1.00f, 0.60f, 0.00f, 1},
    };
    if (candyType < 0 || candyType > 5) return {1, 1, 1, 1};
    return kColours[candyType];
}

void EffectManage::Colour(engine::GameObject* copy, const std::string& child, int candyType) {
    // Repeats the range check instead of relying on the white from CandyColour, so a piece outside
    // 0 to 5 leaves the copy's own colours as they are.
    if (!copy || candyType < 0 || candyType > 5) return;
    auto* t = copy->transform()->Find(child);
    if (!t) return;
    const engine::Color c = CandyColour(candyType);
    if (auto* ps = t->gameObject()->GetComponent<engine::ParticleSystem>()) ps->startColor = c;
    if (auto* sr = t->gameObject()->GetComponent<engine::SpriteRenderer>()) sr->SetColor(c);
}

// ---- plans --------------------------------------------------------------------

EffectPlan EffectManage::CandyRemovePlan() {
    EffectPlan p;
    p.shots.push_back(Shot(kCandyRemove, 1));
    p.shots.back().pooled = true;
    return p;
}

EffectPlan EffectManage::CandyRemoveLightPlan() {
    EffectPlan p;
    p.shots.push_back(Shot(kCandyRemoveLight, 1));
    p.shots.back().pooled = true;
    return p;
}

std::string EffectManage::CratePath(int t) {
    // Types run in groups of three: the first digit is the group and the second counts down within
    // it. For example 160 gives "13", 162 gives "11", 163 gives "23" and 177 gives "61".
    return "FXPre/Remove/Colorbox/fx_colorbox_" + std::to_string((t - 160) / 3 + 1) + std::to_string(3 - (t - 160) % 3);
}

// Chooses by candy type in two passes. The first chain picks at most one branch and applies to
// every hit; the second part adds shots and sounds only when the piece is really removed. A type
// that matches nothing gives an empty plan, which Run accepts as no effect.
EffectPlan EffectManage::Remove2Plan(int t, bool isRemove, bool quick) {
    EffectPlan p;
    using data::AudioKey;
    if (t >= 21 && t <= 24) {
        // Type 22 is stage 2, giving the path ending "cake_Remove_02/cake_Remove_02" and 0.9
        // seconds, or 0.45 when quick. Run finds earlier copies by the "cake_Remove" name prefix,
        // so renaming these templates would break the clearing. Stage 4, type 24, does not clear.
        const int stage = t - 20;
        const float life = quick ? 0.45f : (stage == 1 ? 0.7f : 0.9f);
        const std::string n = "0" + std::to_string(stage);
        p.shots.push_back(Shot("FXPre/Remove/cake/cake_Remove_" + n + "/cake_Remove_" + n, life));
        p.clearCakeOnCell = stage <= 3;
    } else if (t == 31) {
        p.shots.push_back(Shot("FXPre/Remove/cookie/fx_remove_cookie02/fx_remove_cookie02", 2));
    } else if (t == 32) {
        p.shots.push_back(Shot("FXPre/Remove/cookie/fx_remove_cookie01/fx_remove_cookie01", 2));
    } else if (t >= 7 && t <= 10) {
        p.shots.push_back(Shot("FXPre/Remove/bear/bear_remove", 2));
    } else if (t == 50) {
        p.shots.push_back(Shot("FXPre/Anim/honey/fx_remove_honey3", 2));
    } else if (t >= 135 && t <= 152) {
        // Level falls as the type rises, and the template number is turned round again: 135 is
        // level 3 and uses template 1, while 137 is level 1 and uses template 3. PlayCandyRemove2
        // returns before asking for a plan for these types, so this branch serves direct callers
        // of the plan.
        const int level = 3 - (t - 135) % 3;
        p.shots.push_back(Shot("FXPre/UI/fx_yanliaoping/fx_yanliaoping" + std::to_string(4 - level), 1));
    } else if (t == 153) {
        p.shots.push_back(Shot("FXPre/Remove/ciping/fx_remove_ciping_01", 2));
        p.sounds.push_back(AudioKey::HPDown);
    } else if (t == 154) {
        p.shots.push_back(Shot("FXPre/Remove/ciping/fx_remove_ciping_02", 2));
        if (isRemove) p.sounds.push_back(AudioKey::HPClear);
    } else if (t == 155) {
        p.shots.push_back(Shot("FXPre/Remove/caidan/fx_remove_caidan", 2));
    } else if (t >= 160 && t <= 177) {
        p.shots.push_back(Shot(CratePath(t), 2));
    } else if (t == 178) {
        p.shots.push_back(Shot("FXPre/Remove/zhuanshi/fx_remove_zhuanshitexiao", 2));
        p.sounds.push_back(AudioKey::breakRing);
    } else if (t == 179 || t == 180) {
        // The ring box opens on its own animation; only the sound is the library's.
        p.sounds.push_back(t == 179 ? AudioKey::openRing3 : AudioKey::openRing2);
    } else if (t == 6) {
        p.shots.push_back(Shot("FXPre/Caiqiu/Caiqiu_end/Caiqiu_end", 1));
    }
    // Everything below is for a final removal; a hit that only changes the piece keeps just what
    // the chain above chose.
    if (!isRemove) return p;
    static const char* const kPotAnims[] = {"05_remove", "04_remove", "03_remove", "02_remove", "01_remove"};
    if (t >= 53 && t <= 62) {
        EffectShot s = Shot(t <= 57 ? "FXPre/Remove/potting/fx_potting_remove" : "FXPre/Remove/potting/fx_potting_02_remove", 2);
        s.pooled = true;
        // Types 53 to 57 and 58 to 62 are two runs of five that share one animation list. Type 53
        // and type 58 both take "05_remove", and 57 and 62 both take "01_remove".
        s.animation = kPotAnims[(t - 53) % 5];
        p.shots.push_back(s);
        if (t == 62) p.sounds.push_back(static_cast<AudioKey>(132));
    }
    // This range includes the pots, so type 62 gets two sounds, the one added above and then this
    // one.
    if (t >= 41 && t <= 119) p.sounds.push_back(static_cast<AudioKey>(131));
    return p;
}

// Unknown keys give an empty plan. The bare "B" has to be told apart from "B1" to "B5", which is
// why the size is checked before the second character is read.
EffectPlan EffectManage::TopRemovePlan(const std::string& key) {
    EffectPlan p;
    if (key == "A1" || key == "A2" || key == "A3" || key == "A4") {
        p.shots.push_back(Shot("FXPre/Remove/jelly/jelly_remove", 2));
    } else if (key == "B") {
        p.shots.push_back(Shot("FXPre/Remove/net/net_remove", 2));
    } else if (key.size() == 2 && key[0] == 'B' && key[1] >= '1' && key[1] <= '5') {
        const std::string digit(1, key[1]);
        p.shots.push_back(Shot("FXPre/Remove/xiangzi/fx_xiangzi_lizi_" + digit, 1));
        // The lifetime of -1 means Spawn books no removal for the box. PlayTopRemove takes that on
        // after the animation; passing this plan to Run would leave the box in the scene. For "B3"
        // the animation is "dengji_3b".
        EffectShot box = Shot("FXPre/Remove/xiangzi/fx_xiangzi", -1);
        box.animation = "dengji_" + digit + "b";
        p.shots.push_back(box);
    }
    return p;
}

EffectPlan EffectManage::DownRemovePlan(int kind) {
    EffectPlan p;
    if (kind >= 1 && kind <= 4) {
        // Kind 2 gives "fx_remove_bing02/skill_xue02". Kinds other than 1 to 4 and 6 yield an
        // empty plan.
        const std::string n = "0" + std::to_string(kind);
        p.shots.push_back(Shot("FXPre/Remove/bing/fx_remove_bing" + n + "/skill_xue" + n, 2));
    } else if (kind == 6) {
        p.shots.push_back(Shot("FXPre/Remove/yunduo/fx_remove_yunduo", 2));
    }
    return p;
}

// Compares the two cells to get a direction and returns it twice: as the template suffix in the
// plan, and through showAnimation as the skeleton's animation name, which carries no blank. Going
// from (3,4) to (3,5) gives "_you" and "you". A larger row counts as up.
EffectPlan EffectManage::YunduoPushPlan(int row, int col, int row2, int col2, std::string& showAnimation) {
    std::string suffix;
    if (row == row2) {
        suffix = col < col2 ? "_you" : "_zuo";
        showAnimation = col < col2 ? "you" : "zuo";
    } else if (col == col2) {
        // The up and down templates' names begin with a blank, as shipped.
        suffix = row < row2 ? " _shang" : " _xia";
        showAnimation = row < row2 ? "shang" : "xia";
    } else {
        // Cells that share neither row nor column fall back to left. Two identical cells also end
        // up left, through the same-row case above.
        suffix = "_zuo";
        showAnimation = "zuo";
    }
    EffectPlan p;
    p.shots.push_back(Shot("FXPre/Remove/yunduo/fx_yunduo" + suffix, 2));
    return p;
}

EffectPlan EffectManage::GTonClearPlan(int type) {
    EffectPlan p;
    // Type 1 shifts the effect 0.38 down and uses "heng"; type 0 shifts it 0.38 right and uses
    // "shu". The seam passes only these two values.
    const engine::Vec3 offset = type != 0 ? engine::Vec3{0, -kHalfCell, 0} : engine::Vec3{kHalfCell, 0, 0};
    p.shots.push_back(
        Shot(std::string("FXPre/Remove/guantou/fx_gauntou_shixaio_") + (type == 1 ? "heng" : "shu"), 1, offset));
    return p;
}

EffectPlan EffectManage::SuimujiClearPlan(int candyType) {
    // Four types move the effect 0.19 away from the cell centre: 181 right, 184 left, 186 down and
    // 189 up. Any other type plays at the centre.
    engine::Vec3 offset{};
    switch (candyType) {
        case 181: offset = {kQuarterCell, 0, 0}; break;
        case 184: offset = {-kQuarterCell, 0, 0}; break;
        case 186: offset = {0, -kQuarterCell, 0}; break;
        case 189: offset = {0, kQuarterCell, 0}; break;
        default: break;
    }
    EffectPlan p;
    p.shots.push_back(Shot("FXPre/Remove/fx_suimuji/fx_suimuji_crusher", 1.5f, offset));
    return p;
}

EffectPlan EffectManage::FadeOutPlan(int clrIndex) {
    // The order is the index contract with the caller. The blank after "xia" goes into the
    // template path as it stands, so trimming it would ask for a different template.
    static const char* const kSides[] = {"xia ", "zuo", "shang", "you"};
    EffectPlan p;
    if (clrIndex < 0 || clrIndex > 3) return p;
    p.shots.push_back(Shot(std::string("FXPre/Remove/sisehezi/fx_sisehezi_") + kSides[clrIndex], 1,
                           {kHalfCell, -kHalfCell, 0}));
    return p;
}

// ---- operations ---------------------------------------------------------------

void EffectManage::PlayCandyRemove(Candy* candy) {
    if (!candy) return;
    // Spawns directly instead of running CandyRemovePlan because the copy itself is needed for
    // colouring. A null copy is tolerated, since Colour checks for it. Path, lifetime and pooling
    // repeat the plan's values and have to be kept in step with it.
    auto* copy = Spawn(kCandyRemove, ParticleParent(), Cell(candy->row, candy->col), 1, true);
    Colour(copy, "light/noise", candy->candyType);
    Colour(copy, "light/noise_1", candy->candyType);
}

void EffectManage::PlayCandyRemoveLight(Candy* candy) {
    if (!candy) return;
    auto* copy = Spawn(kCandyRemoveLight, ParticleParent(), Cell(candy->row, candy->col), 1, true);
    Colour(copy, "candy_light", candy->candyType);
}

void EffectManage::PlayCandyRemove2(Candy* candy, bool isRemove, bool quick) {
    if (!candy) return;
    const int t = candy->candyType;
    if (t >= 135 && t <= 152) {
        // The paint bottle steps its own animation and shows the change itself.
        PlayYanliaopingLv(candy, (t - 135) / 3, 3 - (t - 135) % 3);
        return;
    }
    // These two types need both steps: this call animates the piece itself, and the plan below
    // adds only the sound.
    if (t == 179 || t == 180) PlayJiezhiHeChange(candy);
    Run(Remove2Plan(t, isRemove, quick), candy->row, candy->col);
}

void EffectManage::PlayTopRemove(Top* top) {
    if (!top) return;
    // The plan is walked here rather than through Run because the box copy has to be held until
    // its animation ends. Only path, lifetime and animation are read from each shot, so an offset,
    // a pooled flag or sounds added to TopRemovePlan would have no effect here.
    const EffectPlan plan = TopRemovePlan(top->key);
    auto* parent = ParticleParent();
    const engine::Vec3 at = Cell(top->row, top->col);
    for (const auto& shot : plan.shots) {
        auto* copy = Spawn(shot.path, parent, at, shot.lifetime, false);
        if (!copy || shot.animation.empty()) continue;
        // The box animation removes its copy when it ends; one that reports no
        // end still goes after its length, or the fallback without one. The
        // library waits, so a copy gone with its scene is simply not found.
        std::shared_ptr<engine::TrackEntry> entry;
        float speed = 1;
        if (auto* anim = copy->GetComponentInChildren<engine::SkeletonAnimation>()) {
            // The time scale is set before speed is computed so that the product includes it. With
            // a component scale of 1, speed is 2 and a one-second animation is over in half a
            // second.
            anim->state().SetTimeScale(2);
            entry = anim->state().SetAnimation(0, shot.animation, false);
            speed = anim->timeScale * anim->state().timeScale();
        }
        const engine::Ref<engine::GameObject> ref(copy);
        engine::WhenAnimationEnds(*this, entry, speed, [ref] {
            if (auto* c = ref.Get()) engine::Destroy(c);
        });
    }
}

void EffectManage::PlayDownRemove(int row, int col, int kind) { Run(DownRemovePlan(kind), row, col); }

void EffectManage::PlayYunduoPush(int row, int col, int row2, int col2) {
    std::string animation;
    // Fills in animation as well as showing the push on the starting cell, so it has to come
    // before the second effect below, which plays that name.
    Run(YunduoPushPlan(row, col, row2, col2, animation), row, col);
    auto* board = GameManage::Instance();
    auto* parent = ParticleParent();
    // The second effect appears only if the target cell holds a down piece. The parent is tested
    // because its own parent is read next.
    if (!board || !board->GetDown(row2, col2) || !parent) return;
    // Placed one level above the usual effect parent, yet with the same cell coordinates as local
    // position.
    auto* copy = Spawn("FXPre/Remove/yunduo/fx_yunduo", parent->parent(), Cell(row2, col2), 1, false);
    if (copy)
        if (auto* anim = copy->GetComponentInChildren<engine::SkeletonAnimation>())
            anim->state().SetAnimation(0, animation, false);
}

void EffectManage::PlayHcRemove(int row, int col) {
    // This and the next three methods place one unpooled copy for two seconds, with no plan or
    // sound. EffectSkills has no override for the honey and jam ones, so their callers get no
    // Guard and see any exception from Spawn.
    Spawn("FXPre/fx_huoche/fx_huoche_xiaochu", ParticleParent(), Cell(row, col), 2, false);
}
void EffectManage::PlayHoneyRemove(int row, int col) {
    Spawn("FXPre/Anim/honey/fx_remove_honey2", ParticleParent(), Cell(row, col), 2, false);
}
void EffectManage::PlayJamLianyi(int row, int col) {
    Spawn("FXPre/Anim/jam/jam_lianyi", ParticleParent(), Cell(row, col), 2, false);
}
void EffectManage::PlayJamBaodian(int row, int col) {
    Spawn("FXPre/Anim/jam/jam_lianyi_baodian", ParticleParent(), Cell(row, col), 2, false);
}

void EffectManage::PlayCandyRemoveClock(Candy* candy) {
    if (!candy) return;
    float life = 0;
    // Spawned without a lifetime because the right one is known only once the copy's particle
    // systems can be read. The longest duration wins: 0.5 and 1.2 give 1.2 seconds, and a copy
    // with no positive duration goes after 1 second. Leaving out the Release below would keep the
    // copy forever.
    auto* copy = Spawn("FXPre/Remove/fx_clock/clock/fx_clock", ParticleParent(), Cell(candy->row, candy->col), -1, true);
    if (!copy) return;
    for (auto* ps : copy->GetComponentsInChildren<engine::ParticleSystem>()) life = std::max(life, ps->duration);
    Release(copy, life > 0 ? life : 1.0f);
}

void EffectManage::PlayYanliaopingClear(Candy* candy) {
    if (candy) Spawn("FXPre/Skill/Skill_shizi/Skill_shizi", ParticleParent(), Cell(candy->row, candy->col), 1, false);
}

void EffectManage::PlayGTonClear(Candy* candy, int type) {
    if (candy) Run(GTonClearPlan(type), candy->row, candy->col);
}

void EffectManage::PlaySuimujiClear(Candy* candy) {
    if (candy) Run(SuimujiClearPlan(candy->candyType), candy->row, candy->col);
}

void EffectManage::PlaySuimujiBomb(Candy* candy) {
    if (candy)
        Spawn("FXPre/Remove/fx_suimuji/fx_suimuji_explode", ParticleParent(), Cell(candy->row, candy->col), 2, false);
}

void EffectManage::PlayCaidengRemove2(Candy* candy) {
    if (!candy) return;
    Spawn("FXPre/Remove/caideng/fx_caideng_explode", ParticleParent(),
          Cell(candy->row, candy->col) + engine::Vec3{kHalfCell, -kHalfCell, 0}, 2, false);
}

void EffectManage::playHzBomb(Candy* candy) {
    if (!candy) return;
    // Shifted 0.38 right and 0.38 down from the given cell, the same point FadeOutPlan and
    // PlayCaidengRemove2 use, so effects started from the same cell line up.
    const engine::Vec3 at = Cell(candy->row, candy->col) + engine::Vec3{kHalfCell, -kHalfCell, 0};
    Spawn("FXPre/Remove/sisehezi/fx_sisehezi_baozha", ParticleParent(), at, 2, false);
    if (auto* box = Spawn("FXPre/Remove/sisehezi/fx_sisehezi", ParticleParent(), at, 2, false)) {
        box->transform()->SetLocalScale({1.5f, 1.5f, 1});
        if (auto* anim = box->GetComponentInChildren<engine::SkeletonAnimation>()) anim->state().SetAnimation(0, "remove", false);
    }
}

void EffectManage::PlayFadeOut(int clrIndex, engine::GameObject* target, int row, int col) {
    // A missing target or sprite skips only the fade; the particle effect still plays at the cell.
    // The index has to be 0 to 3, otherwise FadeOutPlan is empty and just the fade is seen.
    if (target)
        if (auto* sr = target->GetComponent<engine::SpriteRenderer>()) engine::Tweens::Fade(sr, 0.0f, 0.75f);
    Run(FadeOutPlan(clrIndex), row, col);
}

// ---- the seam -----------------------------------------------------------------

void EffectSkills::Guard(const char* name, const std::function<void(EffectManage&)>& step) {
    // With no library alive the effect is dropped silently and the board carries on.
    auto* lib = EffectManage::Instance();
    if (!lib) return;
    try {
        // The step runs before Guard returns, which is why the forwarding lambdas below may
        // capture their arguments by reference. A step stored for later would need copies. Only
        // exceptions derived from std::exception are caught.
        step(*lib);
    } catch (const std::exception& e) {
        // A broken effect must not stop the removal that asked for it.
        engine::Log::Error(std::string("EffectManage.") + name + ": " + e.what());
    }
}

void EffectSkills::PlayCandyRemove(Candy* c) {
    // The name is a plain string used for the log line alone. It does not select the method, so it
    // has to be kept matching the call by hand, here and in the forwards below.
    Guard("PlayCandyRemove", [&](EffectManage& m) { m.PlayCandyRemove(c); });
}
void EffectSkills::PlayCandyRemove2(Candy* c, bool isRemove, bool quick) {
    Guard("PlayCandyRemove2", [&](EffectManage& m) { m.PlayCandyRemove2(c, isRemove, quick); });
}
void EffectSkills::PlayCandyRemoveLight(Candy* c) {
    Guard("PlayCandyRemoveLight", [&](EffectManage& m) { m.PlayCandyRemoveLight(c); });
}
void EffectSkills::PlayTopRemove(Top* t) {
    Guard("PlayTopRemove", [&](EffectManage& m) { m.PlayTopRemove(t); });
}
void EffectSkills::PlayDownRemove(int row, int col, int kind) {
    Guard("PlayDownRemove", [&](EffectManage& m) { m.PlayDownRemove(row, col, kind); });
}
void EffectSkills::PlayYunduoPush(int row, int col, int row2, int col2) {
    Guard("PlayYunduoPush", [&](EffectManage& m) { m.PlayYunduoPush(row, col, row2, col2); });
}
void EffectSkills::PlayHcRemove(int row, int col) {
    Guard("PlayHcRemove", [&](EffectManage& m) { m.PlayHcRemove(row, col); });
}
void EffectSkills::PlayCandyRemoveClock(Candy* c) {
    Guard("PlayCandyRemoveClock", [&](EffectManage& m) { m.PlayCandyRemoveClock(c); });
}
void EffectSkills::PlayYanliaopingClear(Candy* c) {
    Guard("PlayYanliaopingClear", [&](EffectManage& m) { m.PlayYanliaopingClear(c); });
}
void EffectSkills::PlayGTonClear(Candy* c, bool vertical) {
    // The seam says vertical; the library's type is 1 for a horizontal roller.
    Guard("PlayGTonClear", [&](EffectManage& m) { m.PlayGTonClear(c, vertical ? 0 : 1); });
}
void EffectSkills::PlaySuimujiClear(Candy* c) {
    Guard("PlaySuimujiClear", [&](EffectManage& m) { m.PlaySuimujiClear(c); });
}
void EffectSkills::PlaySuimujiBomb(Candy* c) {
    Guard("PlaySuimujiBomb", [&](EffectManage& m) { m.PlaySuimujiBomb(c); });
}
void EffectSkills::PlayCaidengRemove2(Candy* c) {
    Guard("PlayCaidengRemove2", [&](EffectManage& m) { m.PlayCaidengRemove2(c); });
}
void EffectSkills::playHzBomb(Candy* c) {
    Guard("playHzBomb", [&](EffectManage& m) { m.playHzBomb(c); });
}
void EffectSkills::PlayFadeOut(int segment, engine::GameObject* obj, int row, int col) {
    Guard("PlayFadeOut", [&](EffectManage& m) { m.PlayFadeOut(segment, obj, row, col); });
}
