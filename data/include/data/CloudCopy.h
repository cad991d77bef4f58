#pragma once
// The cloud copy of the player's progress lives in the social layer, above the
// player state. The player state tells it what changed through this hook; the
// social layer registers the real uploader at start-up. Until then every call
// goes to a default that does nothing, which is also what the real one does
// while the player is not logged in. Registrations last for one runtime.
//
// Each upload reads the values it sends from UserData / UserDataDifficult at
// the moment it is called, so it must come after the change was stored.
#include <memory>

class CloudCopyServices {
public:
    virtual ~CloudCopyServices() = default;
    virtual void UpUserGold() {}
    // The level and the ticket count.
    virtual void UpUserLevel() {}
    virtual void UpUserStageLevel() {}
    // Booster counts of ids 1 to 6 and 9.
    virtual void UpUserProp() {}
    virtual void UpUserNextStarBox() {}
    virtual void UpUserNextLevelBox() {}
    virtual void UpUserNextXinshibaoxiang() {}
    virtual void UpUserDifficultLevel() {}
    // The story record (table "Plot"), after a decoration step.
    virtual void UpUserPlotInfo() {}
};

class PlayerStateServices {
public:
    static CloudCopyServices& CloudCopy();
    // Null puts the do-nothing default back.
    static void SetCloudCopy(std::shared_ptr<CloudCopyServices> cloud);
};
