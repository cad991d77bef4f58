/*
 * Fills the free-reward tip from three language texts and lets either button close it.
 */
#include "shop/AdsShowTipWindow.h"

#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "level/LevelUI.h"

void AdsShowTipWindow::OnInit() {
    textTips = engine::Ref<engine::Text>(GetText("textTips"));
    // The handlers hold a Ref and test it, so a click after the window is gone does nothing.
    const engine::Ref<AdsShowTipWindow> self(this);
    for (const char* name : {"CloseBtn", "OkBtn"})
        if (auto* b = GetButton(name))
            b->onClick.Add([self] {
                if (self) self->OnClickClose();
            });
}

void AdsShowTipWindow::OnOpen() {
    // Stored on opening, so quitting with the tip still up counts as seen.
    RecordManager::SaveRecord(kTable, kShownKey, true);
    levelui::SetText(textTips.Get(), LanguageManager::GetTextByKey("home_adv_tip_1") + "\n" +
                                         LanguageManager::GetTextByKey("home_adv_tip_2") + "\n" +
                                         LanguageManager::GetTextByKey("home_adv_tip_3"));
}
