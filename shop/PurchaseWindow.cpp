/*
 * Finds its three texts once in OnInit and fills them at each opening, so a language changed in
 * between shows the next time.
 */
#include "shop/PurchaseWindow.h"

#include "framework/LanguageManager.h"
#include "level/LevelUI.h"

void PurchaseWindow::OnInit() {
    Purchase_title = engine::Ref<engine::Text>(GetText("Purchase_title"));
    Purchase_info = engine::Ref<engine::Text>(GetText("Purchase_info"));
    Purchase_btn = engine::Ref<engine::Text>(GetText("Purchase_btn"));
    const engine::Ref<PurchaseWindow> self(this);
    if (auto* ok = GetButton("OkBtn"))
        ok->onClick.Add([self] {
            if (self) self->OnClickNull();
        });
}

void PurchaseWindow::OnOpen() {
    levelui::SetText(Purchase_title.Get(), LanguageManager::GetTextByKey("Purchase_title"));
    levelui::SetText(Purchase_info.Get(), LanguageManager::GetTextByKey("Purchase_info"));
    levelui::SetText(Purchase_btn.Get(), LanguageManager::GetTextByKey("Purchase_btn"));
}

namespace shop {
const std::vector<std::string>& UnopenedWindows() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> names = {"LimitedOfferWindow", "SpecialOfferWindow", "PurchaseWindow"};
    return names;
}
}  // namespace shop
