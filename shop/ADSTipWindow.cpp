/*
 * Opening the window starts a routine that waits kShowSeconds, then closes it.
 */
#include "shop/ADSTipWindow.h"

#include "framework/UIManager.h"

void ADSTipWindow::OnOpen() { StartRoutine(CloseLater()); }

engine::Routine ADSTipWindow::CloseLater() {
    co_await engine::WaitForSeconds{kShowSeconds};
    UIManager::CloseUIWindow(this, true);
}
