#pragma once
// The cat of the pet window: its idle, eating and stroking animations, and
// its clothes. Every clothes part is a picture put into one slot of the
// skeleton, made from a template attachment of the skeleton's own skins;
// PetVisualsComponent keeps the skin that collects the dressed parts.
//
// The engine's skeletons draw each slot's attachment from its sprite path,
// so a dressed part is the template attachment with the part's picture. The
// repack (Done, OptimizeSkin) gathers the default skin and the dressed parts
// into one skin, "Repacked skin", and lays their pictures out in one atlas
// of at most 1024 x 1024 texels, 2 texels apart; the layout is kept in
// runtimeAtlas.
//
// Template properties: PetSystem "skeletonAnimation" (path of the cat's
// SkeletonGraphic), "target" (path of the PetVisualsComponent),
// "sourceMaterial", "applyPMA", "equippables" (a list of
// {"type", "slot", "templateSkin", "templateAttachment"}, type by name);
// PetVisualsComponent "skeletonAnimation", "templateSkinName".
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/GameObject.h"
#include "engine/Skeleton.h"

enum class ClothesType : std::int32_t {
    maozi = 0,
    bizi = 1,
    shipin = 2,
    zuoshou_yixiu = 3,
    youshou_yixiu = 4,
    youtui = 5,
    yifu = 6,
    yiling = 7,
};

std::optional<ClothesType> ClothesTypeOf(const std::string& name);
const char* ClothesTypeName(ClothesType type);

// One clothes part: the pet window makes one per dressed part.
struct PetAsset {
    ClothesType clothesType = ClothesType::maozi;
    std::string sprite;       // the part's picture
    std::string description;  // not read
};

struct EquipHook {
    ClothesType type = ClothesType::maozi;
    std::string slot;
    std::string templateSkin;
    std::string templateAttachment;
};

// Where each picture of the repacked skin lies in its atlas.
struct PetAtlas {
    static constexpr int kMaxSize = 1024;
    static constexpr int kPadding = 2;
    struct Region {
        int slotIndex = -1;
        std::string attachment, sprite;
        int x = 0, y = 0, width = 0, height = 0;
    };
    int width = 0, height = 0;
    std::vector<Region> regions;
    // Pictures that did not fit; they keep their own texture.
    std::vector<std::string> left;
};

class PetVisualsComponent : public engine::Behaviour {
public:
    engine::Ref<engine::SkeletonBehaviour> skeletonAnimation;
    std::string templateSkinName;
    std::shared_ptr<engine::Skin> equipsSkin;
    std::shared_ptr<engine::Skin> collectedSkin;
    std::string runtimeMaterial;
    std::shared_ptr<const PetAtlas> runtimeAtlas;

    // Puts `attachment` into the dressed skin under that slot and name
    // (replacing what was there) and shows the dressed skin.
    void Maozi(int slotIndex, const std::string& attachmentName, const engine::Attachment& attachment);
    void OptimizeSkin();

    void Load(const nlohmann::json& props) override;

protected:
    void Start() override;

private:
    friend class PetSystem;
    // Made once, the first time anything needs it: the skeleton may
    // initialise after this component wakes.
    engine::Skin* EquipsSkin();
    void ShowSkin(std::shared_ptr<const engine::Skin> skin);
    std::string skeletonPath_;
};

class PetSystem : public engine::Behaviour {
public:
    static constexpr const char* kIdle = "daiji";
    static constexpr const char* kEat = "weishi";

    engine::Ref<engine::SkeletonBehaviour> skeletonAnimation;
    std::shared_ptr<const engine::SkeletonData> skeletonDataAsset;
    std::string sourceMaterial;
    bool applyPMA = true;
    std::vector<EquipHook> equippables;
    engine::Ref<PetVisualsComponent> target;
    // Keyed by the asset itself (held here), so a later asset can never be
    // taken for an old one.
    std::map<std::shared_ptr<const PetAsset>, engine::Attachment> cachedAttachments;
    bool isEatFood = false;
    bool isTouch = false;

    void EatFood();
    void TouchPet();
    void Clothes(const std::shared_ptr<const PetAsset>& asset);
    void Done();

    // What plays on track 0 ("" when nothing).
    std::string Playing() const;
    // The picture the slot of a clothes type shows now ("" when none).
    std::string Wearing(ClothesType type) const;

    void Load(const nlohmann::json& props) override;

protected:
    // Awake, not Start: the closet dresses the cat on its first frame, which
    // may come before this component's.
    void Awake() override;

private:
    void OnComplete(engine::TrackEntry& entry);
    engine::SkeletonBehaviour* Skeleton() const { return skeletonAnimation.Get(); }
    std::string skeletonPath_, targetPath_;
    bool listening_ = false;
};
