#pragma once
// The short overlay that opens a level: it dims the board, the level's
// character plays its opening animation, the goals show in a row while it
// plays and slide away, and when the animation completes the window fades,
// closes and opens play on the board (CandyGameManage::InitEnd).
//
// The level scene opens it 0.2 s after the board is built, through Open,
// with the number of goal kinds, their icons and their totals.
//
// Children (m_objectList): maskImage (image), contain (the row of goal
// slots), Slot1 .. Slot4, each with an icon Image "Icon" and a count Text
// "Num". The character comes from the template "FXPre/Role/fx_role_kaichang/
// fx_role_kaichang": it starts "kaichang" by itself, raises at least two
// events during it (the first shows the goals, later ones slide them away)
// and completes once.
#include <cstdint>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "engine/Sprite.h"
#include "framework/UIWindowBase.h"

class ReadyGoWindow : public UIWindowBase {
public:
    static constexpr const char* RoleTemplate = "FXPre/Role/fx_role_kaichang/fx_role_kaichang";
    static constexpr const char* OpeningAnimation = "kaichang";

    engine::Ref<engine::Image> maskImage;
    engine::Ref<engine::GameObject> roleObj;
    engine::Ref<engine::GameObject> contain;
    std::vector<engine::Ref<engine::Image>> imgTarget;
    std::vector<engine::Ref<engine::Text>> txtTarget;
    std::int32_t iCount = 0;
    std::vector<engine::Vec3> p1{{0, 0, 0}};
    float scale1 = 1;
    std::vector<engine::Vec3> p2{{-20, 0, 0}, {100, 0, 0}};
    float scale2 = 1;
    std::vector<engine::Vec3> p3{{-40, 0, 0}, {65, 0, 0}, {175, 0, 0}};
    float scale3 = 1;
    std::vector<engine::Vec3> p4{{-75, 0, 0}, {13, 0, 0}, {101, 0, 0}, {189, 0, 0}};
    float scale4 = 0.8f;

    // What the level scene calls to open a level: opens the window and fills
    // it with the goals. Null when it could not open.
    static ReadyGoWindow* Open(std::int32_t count, const std::vector<engine::SpritePtr>& icons,
                               const std::vector<std::int32_t>& nums);

    void SetImgAndCount(std::int32_t count, const std::vector<engine::SpritePtr>& icons,
                        const std::vector<std::int32_t>& nums);

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    // No motion of its own: each reports completion at once and ends one frame later.
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    // Also destroys the character.
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;

    // The character's handlers.
    void OnRoleEvent(engine::TrackEntry& entry, const engine::SkeletonEvent& e);
    // The opening has ended (or its wait gave up); plays once.
    void OnRoleComplete();

    void Load(const nlohmann::json& props) override;

private:
    void FadeOutAndPlay();
    bool finishing_ = false;
};
