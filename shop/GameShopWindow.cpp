/*
 * Fills the shop window with one copied cell per shop row that is on offer. OnOpen subscribes to
 * ShopListChanged, adjusts the layout for full-window mode and calls Build, which clears the
 * earlier copies and clones one of two hidden templates for each row. The copies' names tie the
 * methods together: Build finds old cells by the "(Clone)" suffix, and Listed strips it to give
 * back the row names.
 */
#include "shop/GameShopWindow.h"

#include "data/UserData.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "framework/GlobalEvent.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "level/LevelUI.h"
#include "lobby/GameEntry.h"
#include "lobby/LevelSceneShop.h"
#include "shop/AndroidManager.h"
#include "shop/Purchase.h"

using Row = data::ConfigGameShopKey;
using Col = data::ConfigGameShopType;

void GameShopWindow::OnInit() {
    shopPakege = engine::Ref<engine::GameObject>(GetObject("shopPakege"));
    shopGold = engine::Ref<engine::GameObject>(GetObject("shopGold"));
    topImage = engine::Ref<engine::RectTransform>(GetUIRect("topImage"));
    scrollView = engine::Ref<engine::RectTransform>(GetUIRect("Content"));
    const engine::Ref<GameShopWindow> self(this);
    if (auto* close = GetButton("CloseBtn"))
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

void GameShopWindow::OnOpen() {
    // Listened to while open only; closing drops the window's listeners.
    const auto handle = EventHandle::Of(this, &GameShopWindow::OnShopChanged);
    // Removing first keeps a single registration if the window is opened again without a close in
    // between.
    GlobalEvent::RemoveEvent(ShopListChanged, handle);
    GlobalEvent::AddEvent(ShopListChanged, handle);
    if (GameEntry::GetFullWindow()) {
        if (topImage) engine::Tweens::AnchorPos(topImage.Get(), engine::Vec2{0, -60}, 0.01f);
        if (scrollView) scrollView->SetOffsetMax({scrollView->offsetMax().x, -170});
    }
    Build();
}

void GameShopWindow::Build() {
    // Without both templates nothing is built, and rows already present stay as they are.
    if (!shopPakege || !shopGold) return;
    shopPakege->SetActive(false);
    shopGold->SetActive(false);
    engine::Transform* parent = shopPakege->transform()->parent();
    // The window is kept for reuse: the rows of an earlier opening go first.
    std::vector<engine::GameObject*> old;
    for (int i = 0; i < parent->childCount(); ++i)
        if (engine::GameObject* child = parent->GetChild(i)->gameObject();
            StringUtils::ToLower(child->name()).find("(clone)") != std::string::npos)
            old.push_back(child);
    // Destroyed in a second pass, because removing children during the walk would shift the
    // indices and skip some. The immediate form clears the old rows before new ones are added
    // under the same parent.
    for (auto* go : old) engine::DestroyImmediate(go);

    // A missing record reads as false, so the shop1 row is offered until its purchase is recorded.
    const bool starterBought = RecordManager::GetBoolRecord(UserData::c_table, "shop1", false);
    for (std::size_t k = 0; k < data::DataConfigGameShop::kKeyCount; ++k) {
        const Row row = static_cast<Row>(k);
        const std::string kind = shop::Cell(row, Col::Type);
        // Kind "1" is cloned from shopPakege and kind "2" from shopGold; rows of other kinds get
        // no cell here.
        if (kind != "1" && kind != "2") continue;
        if (row == Row::shop1 && starterBought) continue;
        engine::GameObject* from = kind == "1" ? shopPakege.Get() : shopGold.Get();
        engine::GameObject* copy = engine::Instantiate(*from, parent);
        const std::string name(data::DataConfigGameShop::KeyName(row));
        // The suffix must stay: the next Build recognises the copy by it, and Listed cuts it off.
        copy->SetName(name + "(Clone)");
        // The template was switched off above, so its copy has to be switched on.
        copy->SetActive(true);
        // The same cells as the lobby's shop page, filled as the shop
        // window's: what a bundle holds, its title in the player's language,
        // its badge and no-ads tag; its buy button pays from the shop window.
        if (auto* cell = copy->GetComponent<ShopPakage>(); cell && kind == "1") cell->InitPakege(name, 2, true);
        else if (auto* coins = copy->GetComponent<ShopGold>()) coins->InitGold(name, 2, true);
    }
}

void GameShopWindow::OnClose() { GlobalEvent::RemoveEvent(ShopListChanged, EventHandle::Of(this, &GameShopWindow::OnShopChanged)); }

void GameShopWindow::OnDestroy() {
    // Repeats the removal in OnClose, so a window destroyed without being closed leaves no
    // listener behind.
    GlobalEvent::RemoveEvent(ShopListChanged, EventHandle::Of(this, &GameShopWindow::OnShopChanged));
    UIWindowBase::OnDestroy();
}

std::vector<std::string> GameShopWindow::Listed() const {
    std::vector<std::string> out;
    if (!shopPakege) return out;
    const engine::Transform* parent = shopPakege->transform()->parent();
    for (int i = 0; i < parent->childCount(); ++i) {
        const engine::GameObject* child = parent->GetChild(i)->gameObject();
        const std::string& n = child->name();
        // The 7 is the length of "(Clone)", so "gold1(Clone)" gives "gold1". The suffix test comes
        // first, which keeps the subtraction from going below zero. The inactive templates are
        // left out.
        if (child->activeSelf() && n.ends_with("(Clone)")) out.push_back(n.substr(0, n.size() - 7));
    }
    return out;
}
