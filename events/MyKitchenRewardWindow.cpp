/*
 * Wires the reward popup's close button to OnClickClose, if the template has that button.
 */
#include "events/MyKitchenRewardWindow.h"

void MyKitchenRewardWindow::OnInit() {
    const engine::Ref<MyKitchenRewardWindow> self(this);
    if (auto* close = GetButton("CloseBtn"))
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}
