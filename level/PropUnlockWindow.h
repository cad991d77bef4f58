#pragma once
// The two booster unlock windows.
//
// PropUnlock2Window: the darkening over the play window during the one-time
// introduction of the pre-level boosters; it opens and closes without
// motion. Its button and darkening close it (their layout binds them).
// Children: PropUnlock2_info, PropUnlock2_btn (texts), maskBG, Close (button).
//
// PropUnlockWindow: announces an in-level booster after the level before its
// unlock level was won (7, 12, 17 or 23 passed levels) and credits 3 of it
// as it opens; the claim button flies them to the top bar. A window closed
// another way still leaves them credited. An unlock a higher popup held back
// (UserData's waiting unlocks) is the one shown when the level just passed
// has none; it leaves the waiting ones as its boosters are credited.
// Children: propIcon (image), PropUnlock_title, PropUnlock_info_text,
// PropUnlock_info_name_text (texts), Claim (button).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/DataTables.h"
#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "level/LevelServices.h"

class PropUnlock2Window : public UIWindowBase {
public:
    engine::Ref<engine::Text> PropUnlock2_info, PropUnlock2_btn;
    engine::Ref<engine::GameObject> maskBG;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
};

class PropUnlockWindow : public UIWindowBase {
public:
    // What unlocks at a number of passed levels.
    struct Unlock {
        std::int32_t passedLevels;
        std::int32_t propId;
        const char* icon;
        const char* infoKey;
        const char* nameKey;
        data::AdjustEventKey event;
    };
    static std::optional<Unlock> UnlockAt(std::int32_t passedLevels);

    engine::Ref<engine::Image> propIcon;
    engine::Ref<engine::Text> PropUnlock_title, PropUnlock_info_text, PropUnlock_info_name_text;
    std::vector<RewardObj> rewardlist;
    // Called with the boosters when the claim button is pressed, after the
    // shop's reward path: the lobby flies them to its play button.
    std::function<void(const std::vector<RewardObj>&)> onClaim;

    // The claim button.
    void receiveReard();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }
};
