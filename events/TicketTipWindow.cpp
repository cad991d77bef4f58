#include "events/TicketTipWindow.h"

#include "data/UserData.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "level/PlayWindow.h"

void TicketTipWindow::OnInit() {
    txt_info = engine::Ref<engine::Text>(GetText("txt_info"));
    txt_playBtn = engine::Ref<engine::Text>(GetText("txt_playBtn"));
    newUserMask = engine::Ref<engine::GameObject>(GetObject("newUserMask"));
    fx_ui_hand = engine::Ref<engine::GameObject>(GetObject("fx_ui_hand"));
    const engine::Ref<TicketTipWindow> self(this);
    if (auto* play = GetButton("PlayBtn"))
        play->onClick.Add([self] {
            if (self) self->OnPlayClickCB();
        });
    if (auto* close = GetButton("CloseBtn"))
        close->onClick.Add([self] {
            if (self) self->OnCloseClickCB();
        });
    if (auto* bg = GetButton("Bg"))
        bg->onClick.Add([self] {
            if (self) self->OnClickNull();
        });
}

void TicketTipWindow::OnOpen() {
    levelui::SetText(txt_info.Get(), LanguageManager::GetTextByKey("GetMoreTickets"));
    levelui::SetText(txt_playBtn.Get(), StringUtils::Replace(LanguageManager::GetTextByKey("Play"), "@", ","));
    // The story's not-enough-tickets label has no arrow to hide yet.
    const bool firstTime = !RecordManager::GetBoolRecord(UserData::c_table, "Plot_ticket_Guid", false);
    if (firstTime) RecordManager::SaveRecord(UserData::c_table, "Plot_ticket_Guid", true);
    levelui::SetActive(newUserMask.Get(), firstTime);
    levelui::SetActive(fx_ui_hand.Get(), firstTime);
    RecordManager::SaveRecord(UserData::c_table, "initgame", false);
    RecordManager::SaveRecord(UserData::c_table, "BeginningPlotShown", true);
}

void TicketTipWindow::OnPlayClickCB() { UIManager::OpenUIWindow<PlayWindow>(); }

void TicketTipWindow::OnCloseClickCB() { UIManager::CloseUIWindow(this, true); }
