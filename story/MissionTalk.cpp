/*
 * Turns a list of talk ids into checked lines and plays them on the panel through one coroutine.
 * Init is the way in: it clears the old lines, puts the widgets at their hidden start, parses,
 * slides the panel in and starts TalkProcess once the text box has arrived. The tap and skip
 * handlers set flags that TalkProcess waits on. The positions measured in the first InitWidget are
 * the base of the slides in and out. Callbacks hold an engine::Ref and test it, because a tween or
 * a wait can end after the panel is gone.
 */
#include "story/MissionTalk.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Tween.h"
#include "framework/LanguageWindow.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "story/PetDogRenameWindow.h"
#include "story/PlotData.h"
#include "story/PlotMgr.h"
#include "story/PlotTables.h"

using engine::Vec2;

namespace {

constexpr float kChangeTime = 0.2f;
constexpr float kNotSpeaking = 0.95f;
const engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Null when the path is missing or its transform is no RectTransform; Bind counts the portrait
// slots by that null.
engine::RectTransform* RectAt(engine::GameObject* from, const std::string& path) {
    engine::GameObject* go = levelui::Resolve(from, path);
    return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
}

// The column follows the current language, so the same key gives another display name after a
// language change.
const std::string& ExpressionName(const std::string& key) {
    return plottables::Expression(key, static_cast<data::PlotExpressionType>(LanguageWindow::GetPlotExpressionType()));
}

// False without a PlotMgr page, so a talk shown elsewhere skips the opening pause in TalkProcess.
bool BgFirst() {
    PlotMgr* page = PlotMgr::Instance();
    return page && page->destroyBgFirst();
}
void BgFirstEnd() {
    if (PlotMgr* page = PlotMgr::Instance()) page->destroyBgFirstEnd();
}

}  // namespace

std::string MissionTalk::DogName() {
    // A name stored empty stays empty; only a name never given is the
    // default. A name from elsewhere (a cloud copy) is cleaned as the rename
    // window cleans what it stores.
    if (!RecordManager::GetData(PlotData::Table).Contains("DogName")) return ExpressionName("D1");
    return PetDogRenameWindow::CleanName(RecordManager::GetStringRecord(PlotData::Table, "DogName", ""));
}

void MissionTalk::Awake() { Bind(); }

// Runs from Awake and again from InitWidget, whichever comes first. Without bound_ a second run
// would append the slots twice and add a second handler to both buttons.
void MissionTalk::Bind() {
    if (bound_) return;
    bound_ = true;
    engine::GameObject* go = gameObject();
    // Slots are counted up to the first gap: with Left0, Left1 and Left3 the loop stops at Left2
    // and the side has two. The place in the vector is thus the number in the name, which
    // ParseTalk and ShowPortraits rely on.
    for (int i = 0;; ++i) {
        auto* slot = RectAt(go, "Left" + std::to_string(i));
        if (!slot) break;
        objLeftRose.emplace_back(slot);
    }
    for (int i = 0;; ++i) {
        auto* slot = RectAt(go, "Right" + std::to_string(i));
        if (!slot) break;
        objRightRose.emplace_back(slot);
    }
    objTop = engine::Ref<engine::RectTransform>(RectAt(go, "Top"));
    objDownParent = engine::Ref<engine::RectTransform>(RectAt(go, "DownParent"));
    objBlackDown = engine::Ref<engine::RectTransform>(RectAt(go, "DownParent/BlackDown"));
    objLabel = engine::Ref<engine::RectTransform>(RectAt(go, "DownParent/BlackDown/Label"));
    txtContent = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "DownParent/BlackDown/Label/Content"));
    objLeftNameLabel = engine::Ref<engine::GameObject>(levelui::Resolve(go, "DownParent/BlackDown/LeftName"));
    objRightNameLabel = engine::Ref<engine::GameObject>(levelui::Resolve(go, "DownParent/BlackDown/RightName"));
    objSkipBT = engine::Ref<engine::GameObject>(levelui::Resolve(go, "Top/SkipBT"));
    const engine::Ref<MissionTalk> self(this);
    if (auto* skip = levelui::Find<engine::Button>(go, "Top/SkipBT"))
        skip->onClick.Add([self] {
            if (self) self->OnSkipClickCB();
        });
    if (auto* tap = go->GetComponent<engine::Button>())
        tap->onClick.Add([self] {
            if (self) self->OnNextCB();
        });
}

// Appends to vecTalkContent; Init does the clearing. Bind must have run, since the slot counts
// decide which rows are accepted.
void MissionTalk::ParseTalk(const std::string& talkIDs) {
    // Read once, so the placeholders of one talk share one name. The name plate asks again for
    // each line in TalkProcess.
    const std::string dog = DogName();
    for (const auto& id : StringUtils::Split(talkIDs, '*')) {
        if (id.empty()) continue;
        if (!plottables::HasTalk(id)) {
            engine::Log::Error("MissionTalk::ParseTalk(): no talk row ->" + id + "<-, line left out");
            continue;
        }
        RoseContent line;
        bool bad = false;
        // Reads one side's column. The place in the "|" list is the slot: for "A1@|B2", A1 goes to
        // slot 0 as the speaker and B2 to slot 1. An empty entry adds no portrait, but k still
        // moves on.
        auto side = [&](data::PlotTalkType column, std::size_t slots, bool left,
                        std::vector<std::pair<std::string, std::size_t>>& out) {
            const auto names = StringUtils::Split(plottables::Talk(id, column), '|');
            for (std::size_t k = 0; k < names.size(); ++k) {
                std::string name = names[k];
                if (name.empty()) continue;
                // The mark has to come off before the table lookup below. If several entries carry
                // it, the last one read is the speaker, and the right side is read after the left.
                if (name.find('@') != std::string::npos) {
                    name = StringUtils::Replace(name, "@", "");
                    line.strTalkRose = name;
                    line.bTalkDir = left;
                }
                // Tested after the empty check, so empty entries past the last slot do not reject
                // the row. With two slots, a name at k = 2 does.
                if (k >= slots) {
                    engine::Log::Error("MissionTalk::ParseTalk(): 设计对话人数不满足对话要求 ->" + id + "<-");
                    bad = true;
                    return;
                }
                // The duplicate test looks at this side's list alone.
                if (!plottables::HasExpression(name) ||
                    std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.first == name; })) {
                    engine::Log::Error("MissionTalk::ParseTalk(): portrait ->" + name + "<- of ->" + id + "<- unknown or twice");
                    bad = true;
                    return;
                }
                out.emplace_back(name, k);
            }
        };
        side(data::PlotTalkType::Left, objLeftRose.size(), true, line.dicLeftRose);
        if (!bad) side(data::PlotTalkType::Right, objRightRose.size(), false, line.dicRightRose);
        if (!bad && line.strTalkRose.empty()) {
            engine::Log::Error("MissionTalk::ParseTalk(): no speaker in ->" + id + "<-, line left out");
            bad = true;
        }
        if (bad) continue;
        const auto& text = plottables::Talk(id, static_cast<data::PlotTalkType>(LanguageWindow::GetPlotTalkType()));
        // The commas are put in before the dog's name, so an "@" inside the name is left as it is.
        // "Hi@ ____!" with the name Rex becomes "Hi, Rex!".
        line.strTalk = StringUtils::Replace(StringUtils::Replace(text, "@", ","), "____", dog);
        vecTalkContent.push_back(std::move(line));
    }
}

void MissionTalk::InitWidget() {
    Bind();
    // Measured on the first call only, because a finished talk leaves the widgets at the end of
    // their slide-out. The stored points are the hidden ones: a box designed at y 0 with height
    // 300 gives vDownDefault.y = -300, and Init later slides it to -300 + 300 = 0.
    if (!measured_) {
        measured_ = true;
        if (auto* d = objBlackDown.Get()) vDownDefault = d->anchoredPosition() - Vec2{0, d->rect().height};
        if (auto* t = objTop.Get()) vTopDefault = t->anchoredPosition() + Vec2{0, t->rect().height};
        // A slot that is gone still adds an entry, which keeps these lists parallel to the slot
        // lists.
        for (auto& s : objLeftRose) dicLeftRoseDefaultX.push_back(s ? s->anchoredPosition().x : 0);
        for (auto& s : objRightRose) dicRightRoseDefaultX.push_back(s ? s->anchoredPosition().x : 0);
    }
    if (auto* d = objBlackDown.Get()) {
        d->SetAnchoredPosition(vDownDefault);
        d->gameObject()->SetActive(false);
    }
    if (auto* t = objTop.Get()) {
        t->SetAnchoredPosition(vTopDefault);
        t->gameObject()->SetActive(false);
    }
    levelui::SetActive(objSkipBT.Get(), false);
    if (objLabel) objLabel->gameObject()->SetActive(false);
    levelui::SetText(txtContent.Get(), "");
    for (auto& s : objLeftRose)
        if (s) s->gameObject()->SetActive(false);
    for (auto& s : objRightRose)
        if (s) s->gameObject()->SetActive(false);
    levelui::SetActive(objLeftNameLabel.Get(), false);
    levelui::SetActive(objRightNameLabel.Get(), false);
}

// InitWidget has to come before ParseTalk, as it binds the slots the parser counts. When no line
// survives parsing, the panel still slides in, TalkProcess skips its loop, and funOver is called
// after the slide out.
void MissionTalk::Init(const std::string& talkIDs, std::function<void()> funOver) {
    vecTalkContent.clear();
    InitWidget();
    ParseTalk(talkIDs);
    running_ = true;
    current_ = -1;
    if (auto* d = objBlackDown.Get()) d->gameObject()->SetActive(true);
    if (objLabel) objLabel->gameObject()->SetActive(true);
    if (auto* t = objTop.Get()) t->gameObject()->SetActive(true);
    if (!vecTalkContent.empty()) {
        const RoseContent& first = vecTalkContent.front();
        ShowPortraits(first, true, true);
        ShowPortraits(first, true, false);
    }
    if (auto* t = objTop.Get())
        engine::Tweens::AnchorPosY(t, vTopDefault.y - t->rect().height, 0.5f);
    if (auto* parent = objDownParent.Get()) {
        parent->SetAnchoredPosition({0, -parent->rect().height});
        engine::Tweens::AnchorPosY(parent, 0.0f, 0.25f);
    }
    const engine::Ref<MissionTalk> self(this);
    // The flags are cleared here and not at the top of Init, so a tap made while the panel slides
    // in does not skip the first line.
    auto start = [self, funOver] {
        if (!self) return;
        levelui::SetActive(self->objSkipBT.Get(), true);
        self->bCloseTalk = false;
        self->bToNext = false;
        self->StartRoutine(self->TalkProcess(funOver));
    };
    if (auto* d = objBlackDown.Get())
        engine::Tweens::AnchorPosY(d, vDownDefault.y + d->rect().height, 0.5f).OnComplete(start);
    else
        start();
}

// With `first` set, the portraits are placed beside their slots and slide in over 0.5 s, and their
// colours are left to TalkProcess. Otherwise scale, colour and place change for a panel already on
// screen, and slots the line does not use are hidden.
void MissionTalk::ShowPortraits(const RoseContent& line, bool first, bool left) {
    auto& slots = left ? objLeftRose : objRightRose;
    const auto& xs = left ? dicLeftRoseDefaultX : dicRightRoseDefaultX;
    const auto& used = left ? line.dicLeftRose : line.dicRightRose;
    const float mirror = left ? 1.0f : -1.0f;
    for (const auto& [name, k] : used) {
        engine::RectTransform* slot = k < slots.size() ? slots[k].Get() : nullptr;
        if (!slot) continue;
        const bool speaks = name == line.strTalkRose;
        // A listener on the right gets the scale (-0.9, 0.9) on the first line and (-0.95, 0.95)
        // on later ones; the negative x mirrors the picture.
        const float s = speaks ? 1.0f : (first ? 0.9f : kNotSpeaking);
        auto* image = slot->gameObject()->GetComponent<engine::Image>();
        const std::string& path = plottables::Expression(name, data::PlotExpressionType::Path);
        if (first) {
            slot->SetLocalScale({mirror * s, s, 1});
            slot->gameObject()->SetActive(true);
        } else {
            engine::Tweens::Scale(slot, engine::Vec3{mirror * s, s, 1}, kChangeTime);
        }
        // A portrait without a picture path keeps its slot, but its image is switched off so that
        // the previous sprite does not show.
        if (path.empty()) {
            if (image) image->SetEnabled(false);
        } else {
            slot->gameObject()->SetActive(true);
            if (image) {
                image->SetEnabled(true);
                if (!first) image->SetColor(speaks ? engine::Color{1, 1, 1, 1} : kGrey);
                image->SetSprite(path);
                image->SetNativeSize();
            }
            if (!first && speaks) slot->SetAsLastSibling();
        }
        const float shownX = k < xs.size() ? xs[k] : 0;
        if (first) {
            // Read after SetNativeSize, so the distance fits the new sprite. With a rest x of 100
            // and a width of 400, a left portrait starts at -300 and a right one at 500.
            const float w = slot->rect().width;
            slot->SetAnchoredPosition({left ? shownX - w : shownX + w, slot->anchoredPosition().y});
            engine::Tweens::AnchorPosX(slot, shownX, 0.5f);
        } else {
            engine::Tweens::AnchorPosX(slot, shownX, kChangeTime);
        }
    }
    // InitWidget has already hidden the slots before the first line, so there is nothing to clear.
    if (first) return;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const bool inUse = std::any_of(used.begin(), used.end(), [k](const auto& e) { return e.second == k; });
        if (!inUse && slots[k]) slots[k]->gameObject()->SetActive(false);
    }
}

// The coroutine sees the flag at its next check. The text goes back to its origin here, which
// undoes what MoveTextDown added for the old line.
void MissionTalk::OnNextCB() {
    bToNext = true;
    if (auto* t = txtContent.Get())
        if (auto* rt = dynamic_cast<engine::RectTransform*>(t->transform())) rt->SetAnchoredPosition({0, 0});
}

// Adds 20 to the text's y at each call, so three calls give 60 until the next tap resets it.
void MissionTalk::MoveTextDown() {
    if (auto* t = txtContent.Get())
        if (auto* rt = dynamic_cast<engine::RectTransform*>(t->transform()))
            rt->SetAnchoredPosition(rt->anchoredPosition() + Vec2{0, 20});
}

engine::Routine MissionTalk::TalkProcess(std::function<void()> funOver) {
    const engine::Ref<MissionTalk> self(this);
    // A talk whose first line has A1 on the left may run the page's opening pause, at the eighth
    // line or when it is skipped earlier.
    bool opening = !vecTalkContent.empty() &&
                   std::any_of(vecTalkContent.front().dicLeftRose.begin(), vecTalkContent.front().dicLeftRose.end(),
                               [](const auto& e) { return e.first == "A1"; });
    const std::string dogDefault = ExpressionName("D1");
    auto hideAll = [this] {
        for (auto& s : objLeftRose)
            if (s) s->gameObject()->SetActive(false);
        for (auto& s : objRightRose)
            if (s) s->gameObject()->SetActive(false);
    };
    for (std::size_t i = 0; i < vecTalkContent.size(); ++i) {
        current_ = static_cast<int>(i);
        LevelServices::Shop().AddEvent(data::AdjustEventKey::New_8_Finish);
        const RoseContent& line = vecTalkContent[i];
        if (i > 0) {
            ShowPortraits(line, false, true);
            ShowPortraits(line, false, false);
        } else {
            // The first line's portraits came in with the panel; they take
            // their colours here.
            for (bool left : {true, false})
                for (const auto& [name, k] : left ? line.dicLeftRose : line.dicRightRose) {
                    auto& slots = left ? objLeftRose : objRightRose;
                    if (k >= slots.size() || !slots[k]) continue;
                    if (auto* image = slots[k]->gameObject()->GetComponent<engine::Image>())
                        image->SetColor(name == line.strTalkRose ? engine::Color{1, 1, 1, 1} : kGrey);
                }
        }
        levelui::SetActive(objLeftNameLabel.Get(), line.bTalkDir);
        levelui::SetActive(objRightNameLabel.Get(), !line.bTalkDir);
        std::string name = ExpressionName(line.strTalkRose);
        // Compares display names, not keys: a speaker whose name equals the dog's default in this
        // language is shown under the player's name for the dog.
        if (name == dogDefault) name = DogName();
        levelui::SetText(levelui::Find<engine::Text>(line.bTalkDir ? objLeftNameLabel.Get() : objRightNameLabel.Get(), "Text"),
                         name);
        if (i > 0 && objLabel) {
            objLabel->SetLocalScale({0.95f, 0.95f, 1});
            engine::Tweens::Scale(objLabel.Get(), 1.0f, kChangeTime);
        }
        levelui::SetText(txtContent.Get(), line.strTalk);
        // Ends on a tap, on skip, or when the panel is gone; in the last case the routine stops
        // without calling funOver.
        co_await engine::WaitUntil{[self] { return !self || self->bToNext || self->bCloseTalk; }};
        if (!self) co_return;
        levelui::SetText(txtContent.Get(), "");
        // Cleared before the next line, otherwise one tap would run through the rest of the talk.
        // Skip is tested afterwards and wins if both flags are set.
        bToNext = false;
        if (bCloseTalk) {
            // Skipping before the opening pause has run still runs it: portraits and box
            // disappear, BgFirstEnd comes after 1.8 s, and the slide out starts 0.8 s later.
            if (opening && BgFirst()) {
                hideAll();
                if (objBlackDown) objBlackDown->gameObject()->SetActive(false);
                co_await engine::WaitForSeconds{1.8f};
                BgFirstEnd();
                co_await engine::WaitForSeconds{0.8f};
                if (objBlackDown) objBlackDown->gameObject()->SetActive(false);
            }
            opening = false;
            break;
        }
        // Index 7 is the eighth line, and the pause comes after the tap that ends it. From then on
        // `opening` is false, so a later skip does not repeat the pause.
        if (opening && i == 7 && BgFirst()) {
            hideAll();
            // Remembered so that the pause gives the box back in the state it found it.
            const bool shown = objBlackDown && objBlackDown->gameObject()->activeSelf();
            if (objBlackDown) objBlackDown->gameObject()->SetActive(false);
            co_await engine::WaitForSeconds{1.8f};
            BgFirstEnd();
            co_await engine::WaitForSeconds{0.8f};
            if (objBlackDown) objBlackDown->gameObject()->SetActive(shown);
        }
        if (i >= 7) opening = false;
        co_await engine::NextFrame{};
    }
    current_ = -1;
    // Slide out.
    for (std::size_t k = 0; k < objLeftRose.size(); ++k)
        if (auto* s = objLeftRose[k].Get()) {
            const engine::Ref<engine::GameObject> go(s->gameObject());
            // Indexing without a check holds because InitWidget stored one x for each bound slot.
            // Slots the last line did not use are moved too.
            engine::Tweens::AnchorPosX(s, dicLeftRoseDefaultX[k] - s->rect().width, 0.15f).OnComplete([go] {
                levelui::SetActive(go.Get(), false);
            });
        }
    for (std::size_t k = 0; k < objRightRose.size(); ++k)
        if (auto* s = objRightRose[k].Get()) {
            const engine::Ref<engine::GameObject> go(s->gameObject());
            engine::Tweens::AnchorPosX(s, dicRightRoseDefaultX[k] + s->rect().width, 0.15f).OnComplete([go] {
                levelui::SetActive(go.Get(), false);
            });
        }
    co_await engine::WaitForSeconds{0.15f};
    if (auto* t = objTop.Get()) engine::Tweens::AnchorPosY(t, vTopDefault.y, 0.3f);
    if (auto* d = objBlackDown.Get())
        engine::Tweens::AnchorPosY(d, d->anchoredPosition().y - 2 * d->rect().height, 0.3f);
    if (auto* parent = objDownParent.Get())
        engine::Tweens::AnchorPosY(parent, -parent->rect().height, 0.15f).SetDelay(0.15f);
    // Longer than the 0.3 s the slides above need (the parent's is 0.15 s delay plus 0.15 s), so
    // the panel is not switched off in mid slide.
    co_await engine::WaitForSeconds{0.35f};
    running_ = false;
    gameObject()->SetActive(false);
    // Last on purpose: the callback finds Running() false and the panel hidden, and no state is
    // touched after it.
    if (funOver) funOver();
}
