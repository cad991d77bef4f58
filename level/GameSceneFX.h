#pragma once
// The HUD's own effects: the banner that praises a long cascade, the warning
// at five moves left and the gift bag earned late in a level. It also keeps
// the scene-wide mark that lets only one magic ball at a time reach its last
// stage. Lives on the root of "UI/GameScene/GameSceneFX", placed under the
// level scene's canvas.
#include <array>
#include <cstdint>
#include <optional>

#include "data/DataTables.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"

class GameSceneFX : public engine::Behaviour {
public:
    static constexpr const char* Template = "UI/GameScene/GameSceneFX";
    static constexpr const char* ComboSkeleton = "GameScene/ComboSkeleton";
    static constexpr const char* FiveMovesFX = "FXPre/UI/fx_ui_5bu/fx_ui_5bu";

    static GameSceneFX* Instance() { return s_instance.Get(); }

    // The banner a cascade counter earns: which of the four texts, its
    // animation and sound, and how long it stays; none below 4.
    struct Banner {
        int image = 0;  // 0 good, 1 great, 2 perfect, 3 unbelievable
        const char* anim = "";
        data::AudioKey sound{};
        float time = 0;
    };
    static std::optional<Banner> BannerFor(std::int32_t combo);

    engine::Ref<engine::RectTransform> comboFX;
    engine::Ref<engine::GameObject> uiFXParent;
    // game_text_good, game_text_great, game_text_perfect, game_text_unbelievable.
    std::array<engine::Ref<engine::Image>, 4> comboText;
    // The gift bag on the HUD: shown once earned, gone once its reward is taken.
    engine::Ref<engine::GameObject> adsObj;
    // A banner is on its way in, on screen or on its way out.
    bool comboMove = false;
    // The gift bag was earned in this level.
    bool addADSReward = false;
    // A magic ball stands at its last stage and its skill has not ended.
    bool isUsingMQ = false;

    void PlayCombo(std::int32_t combo);
    void Play5MoveAnim();
    // The end of a valid swap without a special.
    void PlayADSLibao(float x, float y);
    // The gift bag's button: asks for its video; only a video watched to its
    // end pays.
    void OnClickGiftBag();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine BannerOut(float after);
    bool giftAsked_ = false;
    bool giftPaid_ = false;
    static engine::Ref<GameSceneFX> s_instance;
};

// The level's advert button (the gift bag): a click asks for the bag's video,
// which the level pays once through GameSceneFX.
class GameSceneADSRewardBtn : public engine::Behaviour {
public:
    void Awake() override;
    void OnClickADS();
};
