#pragma once
// The pet window: the cat with its name, level, experience bar and food;
// the player strokes it, feeds it all the food its daily tasks brought,
// renames it, shares it and dresses it from the closet (hats, clothes,
// accessories, each unlocked by the cat's level or owned through a reward).
// The lobby's pet house opens it, after the lobby guide's step there.
//
// The name is shown as plain text and stored cleaned: trimmed, without
// control characters or markup, at most 16 characters. Stored values that
// name no row (a worn item of no table key) are read as nothing worn, with a
// log line.
//
// Children (template "UI/PetWindow/PetWindow"): Panel/unlockObj with mainObj
// (petNameText, petLevelText, foodNumText, Bar/petLevelProgreesImage,
// petLevelProgreesText, petAddLevelFX, Pet (the cat: SkeletonGraphic,
// PetSystem, PetVisualsComponent, Button), feedBtn, taskBtn, shareBtn,
// closetBtn, changeNameBtn), closetObj (PetCloset), taskPanel (TaskPanel),
// facebookSharePanel (PetShare), changeNamePnael (PetChangeName), guidObj
// with guidText; Panel/lockObj; Panel/closeBtn.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Selectable.h"
#include "events/PetSystem.h"
#include "framework/ButtonAnimation.h"
#include "events/InstantWindow.h"
#include "level/LevelUI.h"

// One tab of the closet: its table, its ownership kind (1 hats, 2 clothes,
// 3 accessories, as UserData counts them), its selection record and its
// picture folder.
struct ClosetTab {
    std::int32_t kind = 1;
    const char* selectKey;
    const char* iconFolder;
    // The table's keys in enum order.
    static const ClosetTab& Of(std::int32_t kind);
    std::vector<std::string> Keys() const;
    bool HasKey(const std::string& key) const;
    std::string GetType(const std::string& key) const;
    std::int32_t GetNum(const std::string& key) const;
    std::string ClothesID(const std::string& key) const;
    // Hats: the nose picture; accessories: the skeleton part ("bizi" or "shipin").
    std::string Nose(const std::string& key) const;
    std::string ClothesType(const std::string& key) const;
    // Listed now: owned ("2") or unlocked by level ("1").
    bool Available(const std::string& key) const;
    bool Locked(const std::string& key) const;
    // The worn key; "" for none, also for a stored key of no row.
    std::string Selected() const;
};

class PetWindow : public InstantWindow {
public:
    static constexpr const char* kTable = "Pet";
    static constexpr std::int32_t kUnlockLevels = 20;
    static constexpr float kLevelFxSeconds = 2.0f;

    static PetWindow* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> unlockObj, lockObj, mainObj, closetObj, taskPanel, facebookSharePanel,
        changeNamePnael, petAddLevelFX, guidObj;
    engine::Ref<PetSystem> petSystem;
    engine::Ref<engine::Text> petNameText, petLevelText, foodNumText, petLevelProgreesText, guidText;
    engine::Ref<engine::Image> petLevelProgreesImage;

    void TouchCat();
    void OnClickFeed();
    void OnClickTask();
    void OnClickCloseTask();
    void OnClickShare();
    void OnClickCloset();
    void CloseCloset();
    void OnClickChangeName();
    void ShowGuid(std::int32_t index);
    void OnCloseGuid();

    void SetMaozi(const std::string& key);
    void SetMaoziNull();
    void SetYifu(const std::string& key);
    void SetYifuNull();
    void SetShipin(const std::string& key);
    void SetShipinNull();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}

protected:
    void Update() override;

private:
    void Dress(ClothesType type, const std::string& sprite);
    void Place(engine::GameObject* go, float y, float seconds);
    static inline StaticInstance<PetWindow> s_instance;
};

// An item row of the closet; the three tabs differ only in their table.
class PetClosetRow : public engine::Behaviour {
public:
    engine::Ref<engine::Image> icon;
    engine::Ref<ButtonAnimation> button;
    engine::Ref<engine::GameObject> nomal, select, unlock;
    engine::Ref<engine::Text> unlockText;
    std::string key;

    void Init(const std::string& rowKey);
    void InitState();
    // Takes the item off when worn, else puts it on.
    void OnClick();
    virtual std::int32_t Kind() const = 0;

protected:
    void Awake() override;

private:
    bool bound_ = false;
};

class MaoziObj final : public PetClosetRow {
public:
    void InitMaozi(const std::string& k) { Init(k); }
    void OnClickMaozi() { OnClick(); }
    std::int32_t Kind() const override { return 1; }
};
class YifuObj final : public PetClosetRow {
public:
    void InitYifu(const std::string& k) { Init(k); }
    void OnClickYifu() { OnClick(); }
    std::int32_t Kind() const override { return 2; }
};
class ShipinObj final : public PetClosetRow {
public:
    void InitShipin(const std::string& k) { Init(k); }
    void OnClickShipin() { OnClick(); }
    std::int32_t Kind() const override { return 3; }
};

class PetCloset : public engine::Behaviour {
public:
    static PetCloset* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> maoziSelect, yifuSelect, shipinSelect, maoziScrollView, yifuScrollView,
        shipinScrollView, maoziObj, yifuObj, shipinObj, maoziContent, yifuContent, shipinContent;

    void OnClickMaozi() { OpenTab(1); }
    void OnClickYifu() { OpenTab(2); }
    void OnClickShipin() { OpenTab(3); }
    void InitCloset() { OpenTab(1); }
    void OnClickCloseCloset();

    void SetMaozi(const std::string& key);
    void SetMaoziNull();
    void SetYifu(const std::string& key);
    void SetYifuNull();
    void SetShipin(const std::string& key);
    void SetShipinNull();

    // The rows of a tab now listed, in order (tests and the dressing read them).
    std::vector<PetClosetRow*> Rows(std::int32_t kind) const;

protected:
    void Awake() override;
    void Start() override;

private:
    void OpenTab(std::int32_t kind);
    void RefreshRows(std::int32_t kind);
    engine::GameObject* Content(std::int32_t kind) const;
    static inline StaticInstance<PetCloset> s_instance;
};

class PetChangeName : public engine::Behaviour {
public:
    static constexpr std::size_t kMaxLength = 16;

    engine::Ref<engine::GameObject> changeNamePanel;
    engine::Ref<engine::InputField> nameInput;

    // The name as it may be stored and shown: trimmed, without control
    // characters or markup ("<", ">"), at most 16 characters; "" when
    // nothing is left.
    static std::string CleanName(const std::string& typed);

    void OnClickChangeName();
    void OnClickColse();

protected:
    void Awake() override;
};
