/*
 * Puts a purchase question on screen and turns the button pressed into a single true or false: Ask
 * stores the callback, and both button handlers reach it through Answer.
 */
#include "shop/SandboxPayWindow.h"

#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "shop/Purchase.h"

using Col = data::ConfigGameShopType;

void SandboxPayWindow::Ask(const std::string& productId, std::function<void(bool)> answer) {
    auto* w = dynamic_cast<SandboxPayWindow*>(UIManager::OpenUIWindow("SandboxPayWindow"));
    if (!w) {
        if (answer) answer(false);
        return;
    }
    if (w->answer_) w->answer_(false);  // a question left open is a cancel
    w->answer_ = std::move(answer);
    w->productId = productId;
    const auto row = shop::RowOfProduct(productId);
    levelui::SetText(w->title.Get(), row ? shop::Cell(*row, Col::Title) : productId);
    levelui::SetText(w->price.Get(), (row ? shop::Cell(*row, Col::Price) : std::string("?")) + "  (sandbox)");
}

void SandboxPayWindow::OnInit() {
    title = engine::Ref<engine::Text>(GetText("title"));
    price = engine::Ref<engine::Text>(GetText("price"));
    const engine::Ref<SandboxPayWindow> self(this);
    if (auto* buy = GetButton("BuyBtn"))
        buy->onClick.Add([self] {
            if (self) self->Answer(true);
        });
    if (auto* cancel = GetButton("CancelBtn"))
        cancel->onClick.Add([self] {
            if (self) self->Answer(false);
        });
}

void SandboxPayWindow::Answer(bool buy) {
    // Taken out before the window closes and the callback runs, so a second click finds nothing to
    // call and a callback that asks again can store a new question.
    auto answer = std::move(answer_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    answer_ = nullptr;
    UIManager::CloseUIWindow(this, true);
    if (answer) answer(buy);
}
