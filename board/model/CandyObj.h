#pragma once
// The concrete piece of the board. A piece knows its kind only through its key
// (a GameObj key as the level file writes it); the GameObj row gives it an id
// (candyType), a function code and flags, and fixed rules here turn id,
// function code and key into a look: a still sprite, an animated template,
// child objects (strawberries, colour segments, lantern panes), a rotation and
// a draw order. Special pieces are dressed by SetSkillSprite.
//
// What a hit does, levels, motion and trains' drives come with the piece
// removal, multi-level, motion and train rules; their operations keep the
// base class's behaviour here.
#include <string>
#include <vector>

#include "board/model/Candy.h"
#include "data/DataTables.h"
#include "engine/Tween.h"
#include "framework/SceneObjectManager.h"

class CandyObj : public Candy {
public:
    // Step times and scales of the merge animation.
    float time1 = 0.05f, time2 = 0.07f, time3 = 0.12f;
    float sacle1 = 1.5f, sacle2 = 1.0f, sacle3 = 0.2f;
    engine::Tween tipSeq;
    data::GameObjKey objKey = data::GameObjKey::A;
    bool isAddMQEnd = true;
    std::vector<Candy*> candylist;

    void InitRes(bool isSetCandy, int index) override;
    void InitResByKey(const std::string& key) override;
    void RefreshAnim() override;
    void ChangeToSkill(SkillType type, bool initGameSkill, bool initCandy) override;
    void SetSkillSprite() override;
    void Reset() override;
    bool CanMatch3() override { return candyType < 6; }
    int GetFunction() override;
    bool RemoveBySkill() override;
    bool ByGroundRemove() override;
    bool RemoveByGroundSkill() override;
    void UseSkill(SkillType skilltype, int candyType) override;
    void PlaySwop(int Direction) override;

    // Potted plants: the level animation and the stick to same-kind neighbours.
    void PlayPZ();
    // Dresses the piece again on its cell as a plain piece of its key.
    void ReStart();
    // Sets an effect's skin to the piece's colour suffix and initialises it again.
    void ChangeArrowColor(engine::GameObject* effect, Candy* piece);

    // The GameObj cell of this piece's key.
    const std::string& Cell(data::GameObjType column) const;
    // Resource path of a still piece sprite.
    static std::string SpritePath(const std::string& name) { return "GameScene/GameObj/Element/Candy/" + name; }

protected:
    void Awake() override;

private:
    engine::GameObject* AddChild(const std::string& path, engine::Vec3 localPos);
    engine::GameObject* FirstFxChild(const std::string& name) const;
    void Hide();
    void ShowStill(const std::string& resName);
    void ClearShadow();
    void DressChipper();
    void DressTrain();
    void DressStrawberryBox(bool firstPart);
    engine::Routine DelaySetCM();
};

// Holds the parts of the piece template; the piece copies them when it is made.
class CandyTransform : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> fxParent;
    engine::Ref<engine::SpriteRenderer> candySprite, candySkillSprite, candyShadowSprite;
    engine::Ref<engine::GameObject> tipFX;
    // Finds them by child name: "fxParent", "Render", "Render/SkillRender",
    // "Render/Shadow", "tipFX".
    void Bind();

protected:
    void Awake() override { Bind(); }
};

// Pool hooks of the piece template.
class CandyPool : public PoolObject {
public:
    void OnFetch() override;
    void OnRecycle() override;
    void OnObjectDestroy() override { OnRecycle(); }
};
