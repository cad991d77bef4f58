/*
 * Runs the choice among three designs, from opening the panel to handing the chosen design to the
 * page. InitAndShow stores the pending mission, draws icons and price marks and starts the opening
 * animation; a card press moves iconIndex and previews, and a confirm acts on the mark the
 * selected card still shows. The marks are therefore state as well as decoration: a visible one
 * means unpaid. AfterConfirm ends the round by setting plotId to -1, which makes later confirms
 * and late videos do nothing.
 */
#include "story/PlotSelect.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "engine/Bundle.h"
#include "engine/Log.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "framework/ApplicationManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "level/LevelServices.h"
#include "story/PlotData.h"
#include "story/PlotHooks.h"
#include "story/PlotMgr.h"
#include "story/PlotTables.h"

using engine::Vec3;

namespace {

// One index k ties everything together: kConf[k] and kIcon[k] belong to card k, to bit k of the
// unlocked mask and to design k + 1.
constexpr data::PlotSelectType kConf[3] = {data::PlotSelectType::conf1, data::PlotSelectType::conf2,
                                           data::PlotSelectType::conf3};
constexpr data::PlotSelectType kIcon[3] = {data::PlotSelectType::icon1, data::PlotSelectType::icon2,
                                           data::PlotSelectType::icon3};

}  // namespace

// The page's three-design missions open the page's panel; a page without one
// takes design 1, so the step still ends.
void PlotHooks::OpenThreeDesign(PlotMgr& page, const std::string& key, std::int32_t plot, std::int32_t mission) {
    if (PlotSelect* panel = PlotSelect::Instance())
        panel->InitAndShow(key, plot, mission, &page);
    else
        page.UpgradeItemBy3select(plot, mission, 1);
}

// Only the first letter decides, so "b300" is Gold; the number after it is read elsewhere.
PlotSelect::Price PlotSelect::PriceOf(const std::string& conf) {
    if (conf.empty() || conf[0] == 'a') return Price::Free;
    if (conf[0] == 'b') return Price::Gold;
    if (conf[0] == 'c') return Price::Video;
    // Anything else shows no mark, so it confirms for free as well.
    return Price::Free;
}

// "2" gives height 0 with the upper arrow, "1a" height 1 with the upper and "1b" height 1 with the
// lower. Everything else, an empty cell included, gives height 2 with the lower arrow.
void PlotSelect::PlaceOf(const std::string& boxY, int& heightIndex, bool& upperArrow) {
    if (StringUtils::StartsWith(boxY, "2")) {
        heightIndex = 0;
        upperArrow = true;
    } else if (StringUtils::StartsWith(boxY, "1a")) {
        heightIndex = 1;
        upperArrow = true;
    } else if (StringUtils::StartsWith(boxY, "1b")) {
        heightIndex = 1;
        upperArrow = false;
    } else {
        heightIndex = 2;
        upperArrow = false;
    }
}

// ---- life ------------------------------------------------------------------------------

void PlotSelect::Load(const nlohmann::json& p) {
    itemFrame_ = levelui::PathListProp(p, "itemFrame");
    confirmFrame_ = levelui::PathListProp(p, "confirmFrame");
    // Heights are replaced one by one, so a short list or an entry that is not a number keeps the
    // default in that place.
    if (auto it = p.find("Ypos"); it != p.end() && it->is_array())
        for (std::size_t i = 0; i < Ypos.size() && i < it->size(); ++i)
            if ((*it)[i].is_number()) Ypos[i] = (*it)[i].get<float>();
}

void PlotSelect::Awake() {
    // Registered before the panel is looked up, so Instance finds the component even without a
    // panel, and InitAndShow can then finish the mission with design 1.
    s_instance.Set(this);
    engine::GameObject* me = gameObject();
    panel_ = engine::Ref<engine::GameObject>(levelui::Resolve(me, "Panel"));
    engine::GameObject* panel = panel_.Get();
    if (!panel) {
        engine::Log::Error("PlotSelect: no ->Panel<-");
        return;
    }
    arrowUp_ = engine::Ref<engine::GameObject>(levelui::Resolve(panel, "ArrowUp"));
    arrowDown_ = engine::Ref<engine::GameObject>(levelui::Resolve(panel, "ArrowDown"));
    mask_ = engine::Ref<engine::GameObject>(levelui::Resolve(panel, "Mask"));
    // The click handlers hold this reference and test it, so a press that arrives after the
    // component is gone does nothing.
    const engine::Ref<PlotSelect> self(this);
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* c = levelui::Resolve(panel, "Cards/Card" + std::to_string(i));
        if (!c) {
            engine::Log::Error("PlotSelect: no ->Cards/Card" + std::to_string(i) + "<-");
            continue;
        }
        cards_[i] = engine::Ref<engine::GameObject>(c);
        itemback_[i] = engine::Ref<engine::Image>(c->GetComponent<engine::Image>());
        icons_[i] = engine::Ref<engine::Image>(levelui::Find<engine::Image>(c, "Icon"));
        ads_[i] = engine::Ref<engine::GameObject>(levelui::Resolve(c, "Ads"));
        coins_[i] = engine::Ref<engine::GameObject>(levelui::Resolve(c, "Coins"));
        if (auto* b = c->GetComponent<engine::Button>())
            b->onClick.Add([self, i] {
                if (self) self->OnSelectClick(i);
            });
    }
    confirmImg_ = engine::Ref<engine::Image>(levelui::Find<engine::Image>(panel, "Confirm"));
    if (auto* b = levelui::Find<engine::Button>(panel, "Confirm"))
        b->onClick.Add([self] {
            if (self) self->OnConfirmClick();
        });
    panel->SetActive(false);
    levelui::SetActive(mask_.Get(), false);
}

std::string PlotSelect::SpriteOf(const engine::Image* img) const {
    return img && img->sprite() ? img->sprite()->name() : std::string();
}

// ---- opening ---------------------------------------------------------------------------

void PlotSelect::InitAndShow(const std::string& key, std::int32_t plot, std::int32_t mission, PlotMgr* plotMgr) {
    strTableIndex = key;
    plotId = plot;
    missionId = mission;
    plotMgr_ = engine::Ref<PlotMgr>(plotMgr);
    // Card presses are ignored until card 0 has slid into place. A press calls StopCards, which
    // would kill the slides and leave the cards short of their places.
    initing = true;
    engine::GameObject* panel = panel_.Get();
    if (!panel) {
        // No panel to choose in: the mission still ends, with design 1.
        initing = false;
        if (plotMgr) plotMgr->UpgradeItemBy3select(plot, mission, 1);
        return;
    }
    for (int k = 0; k < 3; ++k)
        if (engine::Image* img = icons_[k].Get()) {
            img->SetSprite(kIconFolder + plottables::Select(key, kIcon[k]));
            img->SetNativeSize();
        }
    std::int32_t unlocked = 0;
    const std::int32_t chosen = PlotData::MissionPassStatu(plot, mission, unlocked);
    // The stored design counts from 1 and the cards from 0: design 3 selects card 2, while 0, no
    // design yet, selects card 0.
    iconIndex = std::clamp(chosen - 1, 0, 2);
    for (int k = 0; k < 3; ++k) {
        const std::string& conf = plottables::Select(key, kConf[k]);
        const Price price = PriceOf(conf);
        // A mask of 5 has bits 0 and 2 set, so cards 0 and 2 are open and show no mark; card 1
        // shows one unless its cell is free.
        const bool open = (unlocked & (1 << k)) != 0 || price == Price::Free;
        levelui::SetActive(ads_[k].Get(), !open && price == Price::Video);
        levelui::SetActive(coins_[k].Get(), !open && price == Price::Gold);
        // "b300" becomes the label "300", and GoldPrice later reads the price back from this text.
        if (!open && price == Price::Gold)
            levelui::SetText(levelui::Find<engine::Text>(coins_[k].Get(), "Text"), StringUtils::Replace(conf, "b", ""));
    }
    // Needed here for the card frames and the confirm button. The lift it starts on the selected
    // card is killed by StopCards below and begins again once card 2 has arrived.
    AfterIndexChg();

    int h = 2;
    bool up = false;
    PlaceOf(plottables::Select(key, data::PlotSelectType::boxY), h, up);
    panel->transform()->SetLocalPosition({0, Ypos[static_cast<std::size_t>(h)], 0});
    levelui::SetActive(arrowUp_.Get(), up);
    levelui::SetActive(arrowDown_.Get(), !up);
    if (auto* arrow = levelui::Find<engine::Image>(up ? arrowUp_.Get() : arrowDown_.Get(), "")) {
        // The blink loops without end, so one left from an earlier opening has to go before a new
        // one starts.
        engine::Tweens::Kill(arrow);
        arrow->SetColor({1, 1, 1, 0.3f});
        engine::Tweens::Color(arrow, engine::Color{1, 1, 1, 1}, 0.5f).SetLoops(-1, engine::LoopType::Yoyo);
    }

    StopCards();
    for (int k = 0; k < 3; ++k)
        if (engine::GameObject* c = cards_[k].Get()) {
            c->transform()->SetLocalScale({1, 1, 1});
            c->transform()->SetLocalPosition({kCardStartX[k], 0, 0});
        }
    panel->SetActive(true);
    // The outer cards stay hidden while the panel grows to full size. They then appear at -470 and
    // 470 and slide in to -233 and 142; the middle card stays at -45 throughout.
    levelui::SetActive(cards_[0].Get(), false);
    levelui::SetActive(cards_[2].Get(), false);
    engine::Transform* pt = panel->transform();
    engine::Tweens::Kill(pt);
    pt->SetLocalScale({0.2f, 0.2f, 1});
    const engine::Ref<PlotSelect> self(this);
    engine::Tweens::Scale(pt, Vec3{1, 1, 1}, 0.4f).SetEase(engine::Ease::OutBack).OnComplete([self] {
        if (!self) return;
        levelui::SetActive(self->cards_[0].Get(), true);
        levelui::SetActive(self->cards_[2].Get(), true);
        if (engine::GameObject* c = self->cards_[0].Get())
            engine::Tweens::LocalMoveX(c->transform(), kCardRestX[0], 0.3f).OnComplete([self] {
                if (self) self->initing = false;
            });
        // The selected card is raised only after the slide, when the places set at opening no
        // longer have to hold.
        if (engine::GameObject* c = self->cards_[2].Get())
            engine::Tweens::LocalMoveX(c->transform(), kCardRestX[2], 0.3f).OnComplete([self] {
                if (self) self->AfterIndexChg();
            });
        // The icons of this opening are already set on their images by now, so what the plot
        // bundle unloads is what nothing uses any more.
        if (const auto& bundle = ApplicationManager::plotResource(); bundle && bundle->contents)
            bundle->contents->UnloadUnusedAssets();
    });

    // The key is saved before the hint is shown, so the hint belongs to the first opening only,
    // even if the game is closed while it is up.
    if (!RecordManager::GetBoolRecord(UserData::c_table, kGuideKey, false)) {
        RecordManager::SaveRecord(UserData::c_table, kGuideKey, true);
        if (engine::GameObject* m = mask_.Get()) {
            m->SetActive(true);
            if (m->transform()->childCount() > 0) {
                engine::Transform* hand = m->transform()->GetChild(0);
                engine::Tweens::Kill(hand);
                engine::Tweens::LocalMoveY(hand, -10, 1.2f).SetLoops(-1, engine::LoopType::Yoyo);
            }
        }
    }
}

void PlotSelect::StopCards() {
    for (auto& c : cards_)
        if (c) engine::Tweens::Kill(c->transform());
}

// Ends the hand's endless bobbing as well as hiding the mask; both card presses and confirms come
// through here.
void PlotSelect::StopHint() {
    engine::GameObject* m = mask_.Get();
    if (!m) return;
    if (m->transform()->childCount() > 0) engine::Tweens::Kill(m->transform()->GetChild(0));
    m->SetActive(false);
}

// An index beyond the loaded sprites leaves the button's picture as it is.
void PlotSelect::SetConfirmFrame(int i) {
    if (engine::Image* img = confirmImg_.Get(); img && static_cast<std::size_t>(i) < confirmFrame_.size())
        img->SetSprite(confirmFrame_[static_cast<std::size_t>(i)]);
}

// ---- redrawing and choosing ------------------------------------------------------------

void PlotSelect::AfterIndexChg() {
    for (int k = 0; k < 3; ++k) {
        const bool selected = k == iconIndex;
        if (engine::Image* img = itemback_[k].Get(); img && itemFrame_.size() >= 2) img->SetSprite(itemFrame_[selected ? 1 : 0]);
        engine::GameObject* c = cards_[k].Get();
        if (!c) continue;
        engine::Transform* t = c->transform();
        if (selected) {
            engine::Tweens::LocalMoveY(t, 15, 0.5f);
            engine::Tweens::Scale(t, 1.1f, 0.5f);
        } else if (t->localPosition().y != 0) {
            // Only a card that stands off the base line is brought back, so cards that were never
            // raised get no needless tween.
            engine::Tweens::LocalMoveY(t, 0, 0.5f);
            engine::Tweens::Scale(t, 1.0f, 0.5f);
        }
    }
    const auto at = static_cast<std::size_t>(iconIndex);
    // The confirm picture follows the selected card's visible mark: 2 for video, 1 for gold, 0 for
    // none. OnConfirmClick tests the marks in the same order, so the button shows what a press
    // will do.
    SetConfirmFrame(Shown(ads_[at]) ? 2 : Shown(coins_[at]) ? 1 : 0);
}

// `index` is a design number from 1 to 3, not a card index. Missions of types other than "1" and
// "2" get no preview.
void PlotSelect::changeItemShow(int index) {
    const std::string& type = plottables::Item(strTableIndex, data::PlotItemType::MissionType);
    if (type != "1" && type != "2") return;
    if (PlotMgr* page = plotMgr_.Get()) page->ChangeItemOutLine(plotId, missionId, index);
}

void PlotSelect::OnSelectClick(int data) {
    if (initing || data < 0 || data > 2) return;
    // Has to come before iconIndex is overwritten, or the comparison would never see a change.
    // Pressing the selected card again skips the preview but still redraws the cards.
    if (data != iconIndex) changeItemShow(data + 1);
    iconIndex = data;
    // Tweens from the previous choice are stopped first, so that they don't pull a card against
    // the new ones.
    StopCards();
    AfterIndexChg();
    StopHint();
}

// Takes the price from the selected card's label, so that text must stay a plain number; a missing
// or unreadable label reads as 0.
std::int32_t PlotSelect::GoldPrice() const {
    const auto at = static_cast<std::size_t>(iconIndex);
    auto* text = levelui::Find<engine::Text>(coins_[at].Get(), "Text");
    return text ? StringUtils::ParseInt(text->text()).value_or(0) : 0;
}

void PlotSelect::OnConfirmClick() {
    StopHint();
    if (plotId < 0) return;  // nothing pending: the panel has already applied its choice
    const auto at = static_cast<std::size_t>(iconIndex);
    LevelShop& shop = LevelServices::Shop();
    if (Shown(ads_[at])) {
        shop.AddEvent(data::AdjustEventKey::EM2_furniture_video_ad_imp);
        // The panel stays open with the mission still pending. AfterAds later hides the mark, and
        // the next confirm then passes this branch.
        shop.ShowRewardVideo(kAdPlace);
        return;
    }
    if (Shown(coins_[at])) {
        const std::int32_t price = GoldPrice();
        UserData& user = UserData::Instance();
        if (user.GetUserGold() < price) {
            // Nothing is spent and the choice is kept, so the player can confirm again after a
            // visit to the shop.
            shop.OpenGameShopWindow();
            return;
        }
        // The gold and the design it buys are stored in one group: a game
        // closed at any moment keeps both or neither.
        RecordManager::WriteGroup([&] {
            user.DelUserGold(price);
            AfterConfirm();
        });
        // Uses the price read earlier: AfterConfirm has set iconIndex back to 0, so asking
        // GoldPrice now would read card 0.
        shop.OndelPropLog("resuse", "coin_use_decoration", 8, price, false, "Gold");
        return;
    }
    AfterConfirm();
}

void PlotSelect::AfterConfirm() {
    levelui::SetActive(panel_.Get(), false);
    // The choice is copied out and the members are cleared before the page is called, so a confirm
    // during or after that call finds nothing pending. Card index 1 is handed over as design 2.
    const std::int32_t plot = plotId, mission = missionId, design = iconIndex + 1;
    plotId = -1;
    missionId = -1;
    iconIndex = 0;
    strTableIndex.clear();
    if (PlotMgr* page = plotMgr_.Get()) page->UpgradeItemBy3select(plot, mission, design);
}

void PlotSelect::AfterAds() {
    // A late video for a panel that has already closed unlocks nothing.
    if (plotId < 0) return;
    LevelServices::Shop().AddEvent(data::AdjustEventKey::EM2_furniture_video_ad_click);
    PlotData::SaveMissionPass(plotId, missionId, iconIndex + 1, true);
    // With the mark hidden, the next confirm finds nothing to pay and goes straight to
    // AfterConfirm; the button changes to its free picture to match.
    levelui::SetActive(ads_[static_cast<std::size_t>(iconIndex)].Get(), false);
    SetConfirmFrame(0);
}
