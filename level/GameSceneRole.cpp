/*
 * Turns a requested state name into an animation on track 0 of the skeleton and keeps the chain
 * going when one ends. PlayAnim reads the moves left from the level scene and lets AnimFor choose
 * the animation. The Complete handler added in Awake passes a finished one to AfterAnim, whose
 * answer goes back through PlayAnim. A looping animation stops the chain until the next PlayAnim
 * call replaces it.
 */
#include "level/GameSceneRole.h"

#include <iterator>
#include <vector>

#include "engine/Random.h"
#include "level/GameScene.h"

engine::Ref<GameSceneRole> GameSceneRole::s_instance;

std::optional<GameSceneRole::Play> GameSceneRole::AnimFor(const std::string& name, const std::string& oldName,
                                                          std::int32_t movesLeft, int pick) {
    if (name == "static") {
        std::vector<std::string> idles;
        for (const char* idle : kIdles)
            if (oldName != idle) idles.emplace_back(idle);
        const int n = static_cast<int>(idles.size());
        // The double modulo keeps the index in range even for a negative pick: with oldName
        // "static01" three idles remain, so pick 4 gives 1 ("static02") and pick -1 gives 2
        // ("static03").
        return Play{idles[static_cast<std::size_t>(((pick % n) + n) % n)], false};
    }
    if (name == "skill_compose") {
        // A cheer leads back to the idle, so at three moves or fewer it is dropped and the "3bu"
        // loop is not broken.
        if (movesLeft >= 4) return Play{"skill_compose", false};
        return std::nullopt;
    }
    if (name == "succeed") return movesLeft >= 4 ? Play{"succeed", true} : Play{"3bu_to_succeed", false};
    if (name == "static_3bu") return Play{"static_3bu", false};
    if (name == "3bu") return Play{"3bu", true};
    if (name == "3bu_loser") return Play{"3bu_loser", false};
    if (name == "loser") return Play{"loser", true};
    if (name == "AddMove") return Play{"loser_to_static", false};
    return Play{"static", false};
}

std::optional<std::pair<std::string, std::string>> GameSceneRole::AfterAnim(const std::string& ended) {
    for (const char* idle : kIdles)
        if (ended == idle) return std::pair<std::string, std::string>{"static", ended};
    if (ended == "loser_to_static") return std::pair<std::string, std::string>{"static", ended};
    if (ended == "skill_compose") return std::pair<std::string, std::string>{"static", "skill_compose"};
    if (ended == "static_3bu") return std::pair<std::string, std::string>{"3bu", "static"};
    if (ended == "3bu_loser") return std::pair<std::string, std::string>{"loser", "static"};
    // The celebration loops from here on, whatever the moves.
    if (ended == "3bu_to_succeed") return std::pair<std::string, std::string>{"", "succeed"};
    return std::nullopt;
}

void GameSceneRole::Awake() {
    s_instance = engine::Ref<GameSceneRole>(this);
    roleAnimation = engine::Ref<engine::SkeletonBehaviour>(gameObject()->GetComponentInChildren<engine::SkeletonBehaviour>(true));
    if (auto* sk = roleAnimation.Get()) {
        const engine::Ref<GameSceneRole> self(this);
        sk->state().Complete.Add([self](engine::TrackEntry& e) {
            // Complete also fires after each pass of a loop, which must not advance the chain.
            if (e.trackIndex() != 0 || e.loop()) return;
            if (auto* r = self.Get()) r->OnEnded(e.animationName());
        });
    }
}

void GameSceneRole::OnDestroy() {
    if (s_instance.Get() == this) s_instance = nullptr;
}

std::string GameSceneRole::Current() const {
    auto* sk = roleAnimation.Get();
    if (!sk) return "";
    auto e = sk->state().GetCurrent(0);
    return e ? e->animationName() : "";
}

void GameSceneRole::PlayAnim(const std::string& name, const std::string& oldName) {
    auto* g = GameScene::Instance();
    const std::int32_t moves = g ? g->iMoveNum : 0;
    // Which idle follows is looks only: it never moves the game's generator.
    int idles = 0;
    // Counts the same idles AnimFor will keep: 3 when oldName is an idle, otherwise 4.
    for (const char* idle : kIdles) idles += oldName != idle;
    const int pick = name == "static" ? engine::LooksRandom::Range(0, idles) : 0;
    const auto play = AnimFor(name, oldName, moves, pick);
    if (!play) return;
    if (auto* sk = roleAnimation.Get()) sk->SetAnimation(0, play->anim, play->loop);
}

void GameSceneRole::OnEnded(const std::string& name) {
    const auto next = AfterAnim(name);
    if (!next) return;
    // An empty state name bypasses AnimFor, which below four moves would answer "succeed" with
    // "3bu_to_succeed" again and never reach the loop.
    if (next->first.empty()) {
        if (auto* sk = roleAnimation.Get()) sk->SetAnimation(0, next->second, true);
        return;
    }
    PlayAnim(next->first, next->second);
}
