/*
 * Plays the pet's animations and dresses its skeleton. Load reads paths and hooks from the
 * template, and Awake finds the skeleton and starts the idle loop; feeding and stroking then
 * replace that loop until OnComplete brings it back. For clothes, Clothes turns an asset into an
 * attachment through its hook and hands it to PetVisualsComponent, which keeps the dressed parts
 * in equipsSkin. Done builds a repacked copy of that skin with its atlas layout, so it belongs
 * after the last Clothes call.
 */
#include "events/PetSystem.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "level/LevelUI.h"

namespace {

// Indexed by the value of ClothesType, so the order must follow the enum: "shipin" at index 2 is
// ClothesType::shipin. A new type needs its name at the matching place.
constexpr const char* kTypeNames[] = {"maozi",         "bizi",   "shipin", "zuoshou_yixiu",
                                      "youshou_yixiu", "youtui", "yifu",   "yiling"};

// A missing key and a value that is not a string both give "", so a malformed template entry does
// not throw here.
std::string Str(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<ClothesType> ClothesTypeOf(const std::string& name) {
    for (std::size_t i = 0; i < std::size(kTypeNames); ++i)
        if (name == kTypeNames[i]) return static_cast<ClothesType>(i);
    return std::nullopt;
}

// A value outside the table gives ""; a negative one becomes a huge index in the cast and fails
// the same test.
const char* ClothesTypeName(ClothesType type) {
    const auto i = static_cast<std::size_t>(type);
    return i < std::size(kTypeNames) ? kTypeNames[i] : "";
}

// ---- the dressed skin ---------------------------------------------------------------------------------

void PetVisualsComponent::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    skeletonPath_ = Str(props, "skeletonAnimation");
    templateSkinName = Str(props, "templateSkinName");
}

// Shows the template skin even if nothing is ever dressed. If a part was dressed before this runs,
// the existing skin is returned unchanged.
void PetVisualsComponent::Start() { EquipsSkin(); }

// Returns null while the skeleton is missing or not valid and stores no skin then, so a later call
// tries again. The template skin is copied in first, as the base that dressed parts are put over.
engine::Skin* PetVisualsComponent::EquipsSkin() {
    if (!skeletonAnimation)
        skeletonAnimation = engine::Ref<engine::SkeletonBehaviour>(
            levelui::Find<engine::SkeletonBehaviour>(gameObject(), skeletonPath_));
    if (equipsSkin) return equipsSkin.get();
    engine::SkeletonBehaviour* sk = skeletonAnimation.Get();
    if (!sk || !sk->valid()) return nullptr;
    equipsSkin = std::make_shared<engine::Skin>("Pet");
    if (auto tmpl = sk->skeleton().data()->FindSkin(templateSkinName)) equipsSkin->AddSkin(*tmpl);
    ShowSkin(equipsSkin);
    return equipsSkin.get();
}

void PetVisualsComponent::ShowSkin(std::shared_ptr<const engine::Skin> skin) {
    engine::SkeletonBehaviour* sk = skeletonAnimation.Get();
    if (!sk) return;
    sk->skeleton().SetSkin(std::move(skin));
    // No bones here: the slots are the whole pose, so this is also the
    // animation state applied to the skeleton.
    sk->skeleton().SetSlotsToSetupPose();
}

// Serves every clothes type, as the slot comes from the caller. It shows equipsSkin again, so
// after a repack the repacked skin is no longer the one on screen until OptimizeSkin runs once
// more.
void PetVisualsComponent::Maozi(int slotIndex, const std::string& attachmentName, const engine::Attachment& attachment) {
    engine::Skin* skin = EquipsSkin();
    if (!skin) return;
    skin->SetAttachment(slotIndex, attachmentName, attachment);
    ShowSkin(equipsSkin);
}

void PetVisualsComponent::OptimizeSkin() {
    engine::SkeletonBehaviour* sk = skeletonAnimation.Get();
    if (!EquipsSkin() || !sk) return;
    if (!collectedSkin) collectedSkin = std::make_shared<engine::Skin>("Collected skin");
    collectedSkin->Clear();
    // The default skin goes in before the dressed one, so that under a shared slot and name the
    // dressed part comes last.
    if (auto def = sk->skeleton().data()->defaultSkin()) collectedSkin->AddSkin(*def);
    collectedSkin->AddSkin(*equipsSkin);

    // A separate skin, because collectedSkin is cleared at the end and must not empty the one
    // being shown.
    auto repacked = std::make_shared<engine::Skin>("Repacked skin");
    repacked->AddSkin(*collectedSkin);
    // One atlas, shelf by shelf: each picture once, 2 texels apart.
    auto atlas = std::make_shared<PetAtlas>();
    // The cursor moves right along a shelf as high as its tallest picture. With 300x200, 400x250
    // and 400x100, the first lies at (2, 2) and the second at (304, 2); the third would end at
    // 1108 with its padding, so it opens a new shelf at (2, 254).
    int x = PetAtlas::kPadding, y = PetAtlas::kPadding, shelf = 0;
    std::set<std::string> placed;
    for (const auto& [key, a] : repacked->attachments()) {
        // Attachments sharing a picture get one region, which carries the slot and name of the
        // first of them; find the others by sprite.
        if (a.sprite.empty() || !placed.insert(a.sprite).second) continue;
        auto sprite = engine::Sprite::Load(a.sprite);
        if (!sprite) continue;
        // Rounded up so that a fractional size does not lose its last texel.
        const int w = static_cast<int>(std::ceil(sprite->rect().width));
        const int h = static_cast<int>(std::ceil(sprite->rect().height));
        if (x + w + PetAtlas::kPadding > PetAtlas::kMaxSize) {
            x = PetAtlas::kPadding;
            y += shelf + PetAtlas::kPadding;
            shelf = 0;
        }
        // Padding on both sides leaves 1020 texels of usable width. A picture that fails is only
        // listed, and the loop goes on, since a smaller one may still fit.
        if (w + 2 * PetAtlas::kPadding > PetAtlas::kMaxSize || y + h + PetAtlas::kPadding > PetAtlas::kMaxSize) {
            atlas->left.push_back(a.sprite);
            continue;
        }
        atlas->regions.push_back({key.first, key.second, a.sprite, x, y, w, h});
        atlas->width = std::max(atlas->width, x + w + PetAtlas::kPadding);
        atlas->height = std::max(atlas->height, y + h + PetAtlas::kPadding);
        x += w + PetAtlas::kPadding;
        shelf = std::max(shelf, h);
    }
    if (!atlas->left.empty())
        engine::Log::Warning("pet: " + std::to_string(atlas->left.size()) + " pictures do not fit the 1024 x 1024 atlas");
    runtimeAtlas = atlas;
    runtimeMaterial = "Repacked material";
    collectedSkin->Clear();
    ShowSkin(repacked);
}

// ---- the cat ------------------------------------------------------------------------------------------

void PetSystem::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    skeletonPath_ = Str(props, "skeletonAnimation");
    targetPath_ = Str(props, "target");
    sourceMaterial = Str(props, "sourceMaterial");
    if (auto it = props.find("applyPMA"); it != props.end() && it->is_boolean()) applyPMA = it->get<bool>();
    // Cleared first so that loading again does not double the hooks. With two hooks of one type,
    // the searches below take the first.
    equippables.clear();
    if (auto it = props.find("equippables"); it != props.end() && it->is_array())
        for (const auto& h : *it) {
            const auto type = ClothesTypeOf(Str(h, "type"));
            if (!type) {
                engine::Log::Error("pet: a hook of unknown clothes type ->" + Str(h, "type") + "<-");
                continue;
            }
            equippables.push_back({*type, Str(h, "slot"), Str(h, "templateSkin"), Str(h, "templateAttachment")});
        }
}

void PetSystem::Awake() {
    skeletonAnimation =
        engine::Ref<engine::SkeletonBehaviour>(levelui::Find<engine::SkeletonBehaviour>(gameObject(), skeletonPath_));
    target = engine::Ref<PetVisualsComponent>(levelui::Find<PetVisualsComponent>(gameObject(), targetPath_));
    engine::SkeletonBehaviour* sk = Skeleton();
    if (!sk || !sk->valid()) {
        engine::Log::Error("pet: no skeleton at ->" + skeletonPath_ + "<-");
        return;
    }
    skeletonDataAsset = sk->skeleton().sharedData();
    // Subscribes only once, even if Awake runs again. The handler tests its reference because the
    // skeleton's state may call it after this component is gone.
    if (!listening_) {
        listening_ = true;
        const engine::Ref<PetSystem> self(this);
        sk->state().Complete.Add([self](engine::TrackEntry& e) {
            if (self) self->OnComplete(e);
        });
    }
    // An animation that is already playing is left alone.
    if (sk->AnimationName().empty()) sk->SetAnimation(0, kIdle, true);
}

void PetSystem::OnComplete(engine::TrackEntry& entry) {
    isTouch = false;
    // A stroke may have cut the meal short; then no eating plays any more
    // and the next feed must show again.
    engine::SkeletonBehaviour* sk = Skeleton();
    if (entry.animationName() == kEat || !sk || sk->AnimationName() != kEat) isEatFood = false;
    // The idle animation loops and completes too; the test keeps it from being restarted each
    // time.
    if (sk && sk->AnimationName() != kIdle) sk->SetAnimation(0, kIdle, true);
}

std::string PetSystem::Playing() const {
    engine::SkeletonBehaviour* sk = Skeleton();
    return sk ? sk->AnimationName() : std::string();
}

// Ignored while a meal is under way. The animation does not loop, so its completion clears the
// flag and returns the pet to idle.
void PetSystem::EatFood() {
    if (isEatFood) return;
    isEatFood = true;
    if (engine::SkeletonBehaviour* sk = Skeleton()) sk->SetAnimation(0, kEat, false);
}

// Strokes during a running stroke are ignored and do not count for the task either; OnComplete
// opens the way for the next.
void PetSystem::TouchPet() {
    if (isTouch) return;
    isTouch = true;
    // Which reaction is only a look: the looks' generator.
    const int r = engine::LooksRandom::Range(0, 750);
    // Three equal bands: 249 gives "erbu", 250 gives "weibu" and 500 gives "xiongbu".
    const char* anim = r < 250 ? "erbu" : r >= 500 ? "xiongbu" : "weibu";
    if (engine::SkeletonBehaviour* sk = Skeleton()) sk->SetAnimation(0, anim, false);
    UserData::Instance().AddTaskNumByType(8, 1);
}

// Two assets of one type share a hook, hence the same slot and attachment name, so the second
// replaces the first. Each failed lookup returns before the dressed skin is touched.
void PetSystem::Clothes(const std::shared_ptr<const PetAsset>& asset) {
    if (!asset) return;
    const auto hook = std::find_if(equippables.begin(), equippables.end(),
                                   [&](const EquipHook& h) { return h.type == asset->clothesType; });
    engine::SkeletonBehaviour* sk = Skeleton();
    if (hook == equippables.end() || !sk || !sk->valid()) {
        engine::Log::Error(std::string("pet: no hook for clothes type ->") + ClothesTypeName(asset->clothesType) + "<-");
        return;
    }
    const engine::SkeletonData* data = sk->skeleton().data();
    const int slot = data->FindSlotIndex(hook->slot);
    if (slot < 0) {
        engine::Log::Error("pet: the skeleton has no slot ->" + hook->slot + "<-");
        return;
    }
    // Only a successful remap is cached. Dressing the same asset again skips the template lookup
    // and reuses the picture path read the first time.
    auto cached = cachedAttachments.find(asset);
    if (cached == cachedAttachments.end()) {
        auto skin = data->FindSkin(hook->templateSkin);
        const engine::Attachment* tmpl = skin ? skin->GetAttachment(slot, hook->templateAttachment) : nullptr;
        if (!tmpl) {
            engine::Log::Error("pet: no template attachment ->" + hook->templateSkin + "/" + hook->slot + "/" +
                               hook->templateAttachment + "<-");
            return;
        }
        // Works on a copy: the template belongs to the skeleton data and must keep its own
        // picture. Everything but the sprite stays as in the template.
        engine::Attachment remapped = *tmpl;
        remapped.sprite = asset->sprite;
        cached = cachedAttachments.emplace(asset, remapped).first;
    }
    if (PetVisualsComponent* t = target.Get()) t->Maozi(slot, hook->templateAttachment, cached->second);
}

void PetSystem::Done() {
    if (PetVisualsComponent* t = target.Get()) t->OptimizeSkin();
}

// Reads the slot as it is now, not the list of dressed parts, so a picture from the template skin
// is reported as well.
std::string PetSystem::Wearing(ClothesType type) const {
    engine::SkeletonBehaviour* sk = Skeleton();
    const auto hook =
        std::find_if(equippables.begin(), equippables.end(), [&](const EquipHook& h) { return h.type == type; });
    if (!sk || hook == equippables.end()) return {};
    const int slot = sk->skeleton().FindSlotIndex(hook->slot);
    if (slot < 0) return {};
    const auto& s = sk->skeleton().slots()[static_cast<std::size_t>(slot)];
    const engine::Attachment* a = s.attachment.empty() ? nullptr : sk->skeleton().GetAttachment(slot, s.attachment);
    return a ? a->sprite : std::string();
}
