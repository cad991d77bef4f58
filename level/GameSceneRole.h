#pragma once
// The character beside the board: idles, cheers when specials are made,
// worries at three moves left, despairs when the moves run out, recovers
// when moves are added and celebrates the win. Each ended animation leads
// to the next one by the table in AfterAnim. Lives on the root of
// "UI/GameScene/GameSceneRole", placed under the level scene's canvas.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Skeleton.h"

class GameSceneRole : public engine::Behaviour {
public:
    static constexpr const char* Template = "UI/GameScene/GameSceneRole";
    static constexpr const char* kIdles[] = {"static", "static01", "static02", "static03"};

    static GameSceneRole* Instance() { return s_instance.Get(); }

    // What a state asks to play: the animation and whether it loops; none
    // when the current animation goes on. An idle is drawn by `pick` among
    // the idles other than oldName (taken modulo their count).
    struct Play {
        std::string anim;
        bool loop = false;
        bool operator==(const Play&) const = default;
    };
    static std::optional<Play> AnimFor(const std::string& name, const std::string& oldName, std::int32_t movesLeft,
                                       int pick);
    // What follows an animation that ended: the state name and the oldName
    // to pass, or none.
    static std::optional<std::pair<std::string, std::string>> AfterAnim(const std::string& ended);

    engine::Ref<engine::SkeletonBehaviour> roleAnimation;

    void PlayAnim(const std::string& name, const std::string& oldName);
    // The animation on track 0 ("" when none).
    std::string Current() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnEnded(const std::string& name);
    static engine::Ref<GameSceneRole> s_instance;
};
