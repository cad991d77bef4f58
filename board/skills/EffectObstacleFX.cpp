// The obstacles that show a hit on their own animation: the paint bottle
// losing a level, the ring box opening, the roller, the lantern's lamps and
// box, the bread maker and the fish. They play on the piece's own skeleton (or
// a copy under it) rather than a copy on the cell; a piece without its
// skeleton shows nothing and its removal goes on.
//
// Anything that must happen once such an animation is over (the ring box
// coming to rest, the fish box's sprite coming back) waits through
// engine::WhenAnimationEnds on the piece: an animation that never completes
// gives up after its length, and a piece that has left the board in the
// meantime is never touched.
#include "board/model/Candy.h"
#include "board/model/GameManage.h"
#include "board/skills/EffectManage.h"
#include "engine/Skeleton.h"
#include "engine/SpriteRenderer.h"
#include "framework/DebugHelper.h"

namespace {

// The first skeleton on the object or below it, hidden ones included.
engine::SkeletonAnimation* SkeletonUnder(engine::Transform* t) {
    return t ? t->gameObject()->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}
engine::SkeletonAnimation* SkeletonUnder(engine::GameObject* go) {
    return go ? go->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}

// Starts the skeleton over from its set-up state, then plays the animation once.
void Replay(engine::SkeletonAnimation* anim, const std::string& name) {
    if (!anim) return;
    anim->Initialize(true);
    anim->SetAnimation(0, name, false);
}

}  // namespace

// ---- what each picks -------------------------------------------------------------

std::string EffectManage::YanliaopingLvAnimation(int level) { return std::to_string(4 - level); }

std::string EffectManage::YanliaopingLvPath(int level) {
    if (level < 1 || level > 3) return {};
    return "FXPre/UI/fx_yanliaoping/fx_yanliaoping" + std::to_string(4 - level);
}

std::string EffectManage::JiezhiHeChangeAnimation(const std::string& key) {
    return key == "JZ03" ? "donghua1" : "donghua2";
}

std::string EffectManage::JiezhiHeRestAnimation(const std::string& opening) {
    // Half open after the first step, wide open after the second.
    return opening == "donghua1" ? "hezibankai" : "heziquankai";
}

std::string EffectManage::GTonAnimation(int hitsLeft) {
    switch (hitsLeft) {
        case 0: return "open4";
        case 1: return "open3";
        case 2: return "open2";
        default: return "open1";
    }
}

std::string EffectManage::CaidengColour(int clrIndex) {
    static const char* const kColours[] = {"hong", "huang", "lan", "lv"};
    return clrIndex >= 0 && clrIndex < 4 ? kColours[clrIndex] : "";
}

// ---- operations ------------------------------------------------------------------

void EffectManage::PlayYanliaopingLv(Candy* candy, int color, int level) {
    if (!candy) return;
    DebugHelper::Log("PlayYanliaopingLv color:" + std::to_string(color) + " level:" + std::to_string(level));
    // The bottle's own animation steps down; its idle loop follows by itself.
    if (auto* anim = SkeletonUnder(candy->fxParent.Get())) anim->SetAnimation(0, YanliaopingLvAnimation(level), false);
    const std::string path = YanliaopingLvPath(level);
    if (!path.empty()) Spawn(path, ParticleParent(), GameManage::GetPositionByRowCol(candy->row, candy->col), 1, false);
}

void EffectManage::PlayJiezhiHeChange(Candy* candy) {
    if (!candy) return;
    auto* anim = SkeletonUnder(candy->fxParent.Get());
    if (!anim) return;
    // Lower rows draw above higher ones while the lid swings open.
    anim->sortingOrder = 15 - candy->row;
    const std::string opening = JiezhiHeChangeAnimation(candy->key);
    Replay(anim, opening);
    auto entry = anim->state().GetCurrent(0);
    const engine::Ref<engine::SkeletonAnimation> ref(anim);
    engine::WhenAnimationEnds(*candy, *anim, entry, [ref, opening] {
        auto* a = ref.Get();
        if (!a) return;
        a->SetAnimation(0, JiezhiHeRestAnimation(opening), true);
        // Wide open, the box goes back to the pieces' draw order.
        if (opening == "donghua2") a->sortingOrder = 6;
    });
}

void EffectManage::PlayGTon(Candy* candy, int /*type*/) {
    if (!candy) return;
    auto* anim = SkeletonUnder(candy->fxParent.Get());
    if (!anim) return;
    const std::string opening = GTonAnimation(candy->strawberryNum);
    Replay(anim, opening);
    // Part open, the roller idles in that state; fully open, it fires and goes.
    if (opening == "open4") return;
    const engine::Ref<engine::SkeletonAnimation> ref(anim);
    engine::WhenAnimationEnds(*candy, *anim, anim->state().GetCurrent(0), [ref, opening] {
        if (auto* a = ref.Get()) a->SetAnimation(0, opening + "_idle", true);
    });
}

void EffectManage::PlayCaidengIdle(int clrIndex, engine::GameObject* target1) {
    Replay(SkeletonUnder(target1), "daiji_" + CaidengColour(clrIndex));
}

void EffectManage::PlayCaidengSwing(int clrIndex, engine::GameObject* target1) {
    Replay(SkeletonUnder(target1), "shouji_" + CaidengColour(clrIndex));
}

void EffectManage::PlayCaidengGet(int clrIndex, engine::GameObject* target1, engine::GameObject* target2) {
    Replay(SkeletonUnder(target1), "xiaochu_" + CaidengColour(clrIndex));
    if (target2) target2->SetActive(true);
}

void EffectManage::PlayCaidengRemove1(Candy* candy) {
    auto* fx = candy ? candy->fxParent.Get() : nullptr;
    if (!fx || fx->childCount() == 0) return;
    Replay(fx->GetChild(0)->gameObject()->GetComponent<engine::SkeletonAnimation>(), "di");
}

void EffectManage::PlayBreadmaker(Candy* candy, const std::string& name) {
    if (candy) Replay(SkeletonUnder(candy->Anim.Get()), name);
}

void EffectManage::PlayFishRemove(Candy* candy, const std::string& name, bool /*isFish*/, bool end) {
    if (!candy) return;
    auto* copy = Spawn("FXPre/Remove/fish/fx_pangxiao_fish", candy->fxParent.Get(), {0, 0, 0}, 1, false);
    engine::SpriteRenderer* sprite = candy->candySprite.Get();
    if (sprite) sprite->SetEnabled(false);
    if (end) {
        if (auto* anim = SkeletonUnder(copy); anim && !name.empty()) anim->SetAnimation(0, name, false);
        return;
    }
    const engine::Ref<engine::SpriteRenderer> back(sprite);
    auto show = [back] {
        if (auto* s = back.Get()) s->SetEnabled(true);
    };
    auto* anim = SkeletonUnder(copy);
    if (name.empty() || !anim) {
        // Nothing to watch: the box shows again at once.
        show();
        return;
    }
    auto entry = anim->SetAnimation(0, name, false);
    engine::WhenAnimationEnds(*candy, *anim, entry, show);
}

// ---- the seam --------------------------------------------------------------------

void EffectSkills::PlayYanliaopingLv(Candy* c, int colour, int level) {
    Guard("PlayYanliaopingLv", [&](EffectManage& m) { m.PlayYanliaopingLv(c, colour, level); });
}
void EffectSkills::PlayGTon(Candy* c, bool vertical) {
    // The seam says vertical; the library's type is 1 for a horizontal roller (not read).
    Guard("PlayGTon", [&](EffectManage& m) { m.PlayGTon(c, vertical ? 0 : 1); });
}
void EffectSkills::PlayCaidengIdle(int colour, engine::GameObject* pane) {
    Guard("PlayCaidengIdle", [&](EffectManage& m) { m.PlayCaidengIdle(colour, pane); });
}
void EffectSkills::PlayCaidengSwing(int colour, engine::GameObject* pane) {
    Guard("PlayCaidengSwing", [&](EffectManage& m) { m.PlayCaidengSwing(colour, pane); });
}
void EffectSkills::PlayCaidengGet(int colour, engine::GameObject* pane, engine::GameObject* icon) {
    Guard("PlayCaidengGet", [&](EffectManage& m) { m.PlayCaidengGet(colour, pane, icon); });
}
void EffectSkills::PlayCaidengRemove1(Candy* c) {
    Guard("PlayCaidengRemove1", [&](EffectManage& m) { m.PlayCaidengRemove1(c); });
}
void EffectSkills::PlayBreadmaker(Candy* c, const std::string& anim) {
    Guard("PlayBreadmaker", [&](EffectManage& m) { m.PlayBreadmaker(c, anim); });
}
void EffectSkills::PlayFishRemove(Candy* c, const std::string& anim, bool withFish, bool end) {
    Guard("PlayFishRemove", [&](EffectManage& m) { m.PlayFishRemove(c, anim, withFish, end); });
}
