/*
 * Shows the praise banner of a cascade, the five-moves effect and the gift bag, and pays the bag's
 * reward to the level. A cascade count enters PlayCombo, which raises comboMove, slides the banner
 * in and at the same moment starts BannerOut; that routine slides the banner off the top and
 * lowers comboMove again. The bag moves through three flags: addADSReward once it is earned,
 * giftAsked_ while a video is pending, and giftPaid_ once it has paid. The button component only
 * passes its click on to the current instance.
 */
#include "level/GameSceneFX.h"

#include "board/model/BoardServices.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "level/GameScene.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

engine::Ref<GameSceneFX> GameSceneFX::s_instance;

// The limits are tested from the highest down, so the first that fits wins: 7 fails 10 and 8 and
// earns "great" for 1.6 seconds, while 3 falls through and earns nothing.
std::optional<GameSceneFX::Banner> GameSceneFX::BannerFor(std::int32_t combo) {
    using K = data::AudioKey;
    if (combo >= 10) return Banner{3, "unbelievable", K::unbelievable, 1.8f};
    if (combo >= 8) return Banner{2, "perfect", K::perfect, 1.6f};
    if (combo >= 6) return Banner{1, "great", K::great, 1.6f};
    if (combo >= 4) return Banner{0, "good", K::good, 1.6f};
    return std::nullopt;
}

void GameSceneFX::Awake() {
    s_instance = engine::Ref<GameSceneFX>(this);
    auto* go = gameObject();
    comboFX = engine::Ref<engine::RectTransform>(levelui::Find<engine::RectTransform>(go, "comboFX"));
    uiFXParent = engine::Ref<engine::GameObject>(levelui::Resolve(go, "uiFXParent"));
    static constexpr const char* kTexts[] = {"game_text_good", "game_text_great", "game_text_perfect",
                                             "game_text_unbelievable"};
    for (std::size_t i = 0; i < comboText.size(); ++i)
        comboText[i] = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, std::string("comboFX/") + kTexts[i]));
    adsObj = engine::Ref<engine::GameObject>(levelui::Resolve(go, "adsObj"));
    levelui::SetActive(adsObj.Get(), false);
    if (auto* banner = comboFX.Get()) banner->SetAnchoredPosition({0, -1000});
}

void GameSceneFX::OnDestroy() {
    // The mark is cleared only if it still points here, so an instance that has registered since
    // then keeps its place.
    if (s_instance.Get() == this) s_instance = nullptr;
}

void GameSceneFX::PlayCombo(std::int32_t combo) {
    auto* g = GameScene::Instance();
    // A count that comes while a banner is up is dropped, not queued.
    if ((g && g->isWin) || comboMove) return;
    const auto banner = BannerFor(combo);
    if (!banner) return;
    for (std::size_t i = 0; i < comboText.size(); ++i)
        if (auto* img = comboText[i].Get()) img->gameObject()->SetActive(static_cast<int>(i) == banner->image);
    BoardServices::Audio().PlaySFX2D(banner->sound);
    comboMove = true;
    auto* rect = comboFX.Get();
    // Without a banner to move, the sound has still played, and BannerOut must still run: it is
    // what lowers comboMove, and later banners would be blocked for good without it.
    if (!rect) {
        StartRoutine(BannerOut(banner->time));
        return;
    }
    rect->SetAnchoredPosition({0, -1000});
    const std::string anim = banner->anim;
    const engine::Ref<engine::RectTransform> ref(rect);
    auto in = engine::Tweens::Sequence(rect);
    // The slide in takes 0.3 + 0.1 + 0.1 + 0.09 = 0.59 seconds, and only then does the skeleton
    // text appear under the banner.
    in.Append(engine::Tweens::AnchorPos(rect, {0, 0}, 0.3f).SetEase(engine::Ease::InOutBack));
    in.Append(engine::Tweens::AnchorPos(rect, {0, 10}, 0.1f).SetEase(engine::Ease::OutBack));
    in.Append(engine::Tweens::AnchorPos(rect, {0, -10}, 0.1f).SetEase(engine::Ease::OutBack));
    in.Append(engine::Tweens::AnchorPos(rect, {0, 0}, 0.09f).SetEase(engine::Ease::Linear));
    in.OnComplete([ref, anim] {
        auto* r = ref.Get();
        if (!r) return;
        auto* sk = engine::Instantiate(ComboSkeleton, r->transform());
        if (!sk) return;
        sk->transform()->SetLocalScale({1, 1, 1});
        if (auto* s = sk->GetComponentInChildren<engine::SkeletonBehaviour>(true)) s->SetAnimation(0, anim, false);
        engine::Destroy(sk, 1.4f);
    });
    // The time counts from the start of the slide in, not its end: a banner of 1.6 seconds rests
    // for about one second, then needs 0.4 more to leave.
    StartRoutine(BannerOut(banner->time));
}

engine::Routine GameSceneFX::BannerOut(float after) {
    co_await engine::WaitForSeconds{after};
    auto* rect = comboFX.Get();
    if (!rect) {
        comboMove = false;
        co_return;
    }
    auto out = engine::Tweens::Sequence(rect);
    out.Append(engine::Tweens::AnchorPos(rect, {0, -10}, 0.1f).SetEase(engine::Ease::OutBack));
    out.Append(engine::Tweens::AnchorPos(rect, {0, 1000}, 0.3f).SetEase(engine::Ease::Linear));
    const engine::Ref<GameSceneFX> self(this);
    out.OnComplete([self] {
        if (auto* fx = self.Get()) fx->comboMove = false;
    });
}

void GameSceneFX::Play5MoveAnim() {
    if (auto* parent = uiFXParent.Get())
        if (auto* fx = engine::Instantiate(FiveMovesFX, parent->transform())) {
            fx->transform()->SetLocalPosition({0, 0, 0});
            fx->transform()->SetLocalScale({1, 1, 1});
            engine::Destroy(fx, 2.4f);
        }
    BoardServices::Audio().PlaySFX2D(data::AudioKey::ui_revive);
}

void GameSceneFX::PlayADSLibao(float, float) {
    auto* g = GameScene::Instance();
    if (addADSReward || !g || g->iMoveNum > 9 || UserData::Instance().GetUserLevel() <= 20) return;
    BoardServices::Audio().PlaySFX2D(data::AudioKey::ui_item_reward);
    addADSReward = true;
    levelui::SetActive(adsObj.Get(), true);
}

void GameSceneFX::OnClickGiftBag() {
    // Nothing is asked before the bag is earned, while an answer is pending or after it has paid.
    if (!addADSReward || giftAsked_ || giftPaid_ || !adsObj) return;
    // Set before the request, so that an answer arriving inside the call can still clear it.
    giftAsked_ = true;
    const engine::Ref<GameSceneFX> self(this);
    const bool started = LevelServices::Shop().PlayRewardVideo("gameads", [self](bool watched) {
        auto* fx = self.Get();
        if (!fx) return;
        // Cleared for an unwatched video too, so the player can ask again.
        fx->giftAsked_ = false;
        // The bag pays once: an answer after that pays nothing more.
        if (!watched || fx->giftPaid_) return;
        fx->giftPaid_ = true;
        if (auto* g = GameScene::Instance()) g->ADSRewardCallBack();
    });
    if (!started) {
        giftAsked_ = false;
        ShowNoVideoTip();
    }
}

void GameSceneADSRewardBtn::Awake() {
    const engine::Ref<GameSceneADSRewardBtn> self(this);
    if (auto* b = gameObject()->GetComponent<engine::Button>())
        b->onClick.Add([self] {
            if (self) self->OnClickADS();
        });
}

void GameSceneADSRewardBtn::OnClickADS() {
    if (GameSceneFX* fx = GameSceneFX::Instance()) fx->OnClickGiftBag();
}
