/*
 * Scrolls a column of icon cells by its own per-frame arithmetic and keeps currIndex equal to the
 * kind of the last cell that crossed local y 0. Load only stores paths and numbers; Awake turns
 * them into objects, shuffles the ring of kinds in seq and stacks the cells, so it has to run
 * after Load. Update then moves the cells, starts the pause and recycles those that leave at the
 * bottom. indexs ties the two halves together: it holds a ring position per cell, and both the
 * icon and the paid kind are looked up through it.
 */
#include "level/RaceLamp.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Graphic.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"
#include "framework/DebugHelper.h"
#include "level/LevelUI.h"

void RaceLamp::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    itemPaths_ = levelui::PathListProp(props, "items");
    maskPaths_ = levelui::PathListProp(props, "maskObjs");
    spritePaths_ = levelui::PathListProp(props, "sprites");
    if (auto it = props.find("indexs"); it != props.end() && it->is_array()) {
        indexs.clear();
        // An entry that is not an integer becomes position 0 instead of being skipped, so later
        // entries stay matched to their cells.
        for (const auto& v : *it) indexs.push_back(v.is_number_integer() ? v.get<std::int32_t>() : 0);
    }
    if (auto it = props.find("speed"); it != props.end() && it->is_number()) speed = it->get<std::int32_t>();
}

std::vector<std::int32_t> RaceLamp::Kinds(bool inLobby) {
    // Lobby: 30 rockets, 30 bombs, 40 colour balls; a level: 50, 30, 20.
    const int rockets = inLobby ? 30 : 50;
    const int bombs = 30;
    // Starting with 2 everywhere leaves the colour balls as the remainder: in the lobby 0 to 29
    // become rockets, 30 to 59 bombs, and 60 to 99 stay 2.
    std::vector<std::int32_t> kinds(kSeqLength, 2);
    std::fill_n(kinds.begin(), rockets, 0);
    std::fill_n(kinds.begin() + rockets, bombs, 1);
    return kinds;
}

std::int32_t RaceLamp::KindAt(std::int32_t position) const {
    if (seq.empty()) return 0;
    const auto n = static_cast<std::int32_t>(seq.size());
    // Position 103 reads entry 3, and a negative position reads entry 0.
    const std::int32_t k = position < 0 ? 0 : position % n;
    return seq[static_cast<std::size_t>(k)];
}

void RaceLamp::ShowIcon(int cell) {
    if (cell < 0 || cell >= static_cast<int>(items.size())) return;
    engine::GameObject* go = items[static_cast<std::size_t>(cell)].Get();
    if (!go) return;
    auto* image = go->GetComponentInChildren<engine::Image>(true);
    // indexs is read without a check of its own; Awake sizes it to match items before the first
    // call.
    const std::int32_t kind = KindAt(indexs[static_cast<std::size_t>(cell)]);
    if (image && kind >= 0 && kind < static_cast<std::int32_t>(sprites.size()))
        image->SetSprite(sprites[static_cast<std::size_t>(kind)]);
}

void RaceLamp::Awake() {
    for (const auto& p : itemPaths_) items.emplace_back(levelui::Resolve(gameObject(), p));
    for (const auto& p : maskPaths_) maskObjs.emplace_back(levelui::Resolve(gameObject(), p));
    for (const auto& p : spritePaths_) sprites.push_back(engine::Sprite::Load(p));
    // Cells without a configured position start at 0, and surplus positions are dropped.
    indexs.resize(items.size(), 0);

    const bool inLobby = engine::Runtime::Get().activeScene() == ApplicationManager::LevelScene;
    DebugHelper::Log(inLobby ? "RaceLamp use rate in levelscene" : "RaceLamp use rate in gamescene");
    seq = Kinds(inLobby);
    // Swapping only reorders the entries, so the shares set by Kinds survive the shuffle.
    for (int i = 0; i < kSeqLength; ++i)
        std::swap(seq[static_cast<std::size_t>(i)], seq[static_cast<std::size_t>(engine::Random::Range(0, kSeqLength))]);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (engine::GameObject* go = items[static_cast<std::size_t>(i)].Get())
            go->transform()->SetLocalPosition({0, kCellSpacing * static_cast<float>(i), 0});
        ShowIcon(i);
    }
    currIndex = seq.front();
}

void RaceLamp::ApplyMasks(bool& masked) {
    masked = false;
    // With fewer than two overlays the layer and the cells are left untouched.
    if (maskObjs.size() < 2) return;
    masked = std::any_of(maskObjs.begin(), maskObjs.end(),
                         [](const engine::Ref<engine::GameObject>& m) { return m && m->activeInHierarchy(); });
    if (!canvasComp) canvasComp = engine::Ref<engine::Canvas>(gameObject()->GetComponent<engine::Canvas>());
    const char* layer = masked ? "Default" : "GameUI";
    if (engine::Canvas* c = canvasComp.Get(); c && c->sortingLayerName() != layer) c->SetSortingLayerName(layer);
    // activeSelf equal to masked means the cell is in the wrong state, so SetActive runs only on a
    // change.
    for (auto& cell : items)
        if (engine::GameObject* go = cell.Get(); go && go->activeSelf() == masked) go->SetActive(!masked);
}

void RaceLamp::Update() {
    bool masked = false;
    ApplyMasks(masked);
    if (masked) return;
    if (seq.size() < 10) return;
    const float dt = engine::Time::deltaTime();
    // The pause does not run down while the reel is masked, because Update returns earlier. The
    // frame that uses up the pause does not move the cells either.
    if (interval > 0) {
        interval -= dt;
        return;
    }
    const float d = dt * static_cast<float>(speed);
    float highest = -100;
    for (std::size_t i = 0; i < items.size(); ++i) {
        engine::GameObject* go = items[i].Get();
        if (!go) continue;
        engine::Vec3 p = go->transform()->localPosition();
        // At speed 130 and a frame of 0.02 s, d is 2.6: a cell at y 2 counts as arriving and ends
        // at -0.6. Being below 0, it cannot trigger again until it has wrapped to the top.
        if (p.y >= 0 && p.y < d) {
            // This cell reaches the centre line during this frame.
            interval = kPause;
            currIndex = KindAt(indexs[i]);
        }
        p.y -= d;
        go->transform()->SetLocalPosition(p);
        highest = std::max(highest, p.y);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        engine::GameObject* go = items[i].Get();
        if (!go || go->transform()->localPosition().y >= -kCellSpacing) continue;
        // The new place is measured from the highest cell after this frame's move, not from a
        // fixed height, so the spacing does not drift.
        go->transform()->SetLocalPosition({0, highest + kCellSpacing, 0});
        // The cell comes back at the top three positions further on; the
        // ring wraps, so what a cell shows is always what it pays.
        indexs[i] = (indexs[i] + kWrapStep) % kSeqLength;
        ShowIcon(static_cast<int>(i));
    }
}
