#pragma once
// The social login and the cloud copy of the player's progress.
//
// A login gives a social id; the database keeps the player's copy, which it
// reads and writes only for the account that proves itself with the
// login's token (the cloud operations of platform/Database.h). After a login (and at start on a device that never
// synced) the copy is compared with the device: written by this device, or
// none there, the local progress is uploaded; otherwise the player chooses
// in the cloud-save window between the cloud copy and the local progress.
// From then on every change of a tracked value uploads the whole copy again
// (the player state's cloud-copy hooks, registered at start-up).
//
// A cloud copy is checked before it replaces anything: its story text must
// unpack within its cap and read as a record table, and its levels, gold,
// tickets and boosters must lie in their ranges. A copy that fails is
// refused with a log line and the local progress stays. While a copy is
// restored no hook uploads; the restored progress goes up once, whole,
// before the game restarts.
//
// The copy's `randomid` marks which device wrote it: drawn from 1 to
// 2^31 - 1, and kept in "Facebook" / "RandomID". A device that never
// uploaded keeps 0, which matches no copy, so it always asks when a copy
// exists.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "level/LevelUI.h"
#include "social/ActionQueue.h"
#include "social/Records.h"

class FacebookManager : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "[FacebookManager]";
    static constexpr const char* FacebookTable = "Facebook";
    static constexpr const char* RandomIdKey = "RandomID";
    static constexpr const char* FacebookIdKey = "facebookID";  // in table "Team"

    static FacebookManager* Instance() { return s_instance.Get(); }
    // Makes "[FacebookManager]" once per runtime, kept across scenes.
    static void Init();

    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();
    std::optional<social::FaceBookUser> fbUser;
    std::optional<social::FaceBookUser> serverFbUser;

    // The friends tab rebuilds itself after a local copy went up (set by
    // the friends board while it lives).
    std::function<void()> onLocalCopyUploaded;

    void OnFacebookLogin();
    void AuthCallback(bool loggedIn, const std::string& rawResult);
    void InitMyInfo();
    void GetServerData();
    void GetLoaclData();
    void UpRandomID();
    static void StageLevel(social::FaceBookUser& user);
    void LogoutFacebook();
    void WaitLoadCloudConfig();
    void EnqueueAction(std::function<void()> action) { _actionQueue->Enqueue(std::move(action)); }

    // The upload hooks of the player state.
    void UpUserLevel();
    void UpUserPlotInfo();
    void UpUserDifficultLevel();
    void UpUserStageLevel();
    void UpUserGold();
    void UpUserProp();
    void UpUserNextLevelBox();
    void UpUserNextStarBox();
    void UpUserNextXinshibaoxiang();

    // Why a cloud copy may not replace the local progress; "" when it may.
    static std::string CheckCopy(const social::FaceBookUser& copy);
    // A new random id, 1 to 2^31 - 1, from the game's generator.
    static std::int32_t NewRandomId();
    // Today's local date as "27.12.2026".
    static std::string Uptime();
    // Uploads written whole since this runtime began (tests).
    std::size_t Uploads() const { return uploads_; }
    bool Restoring() const { return restoring_; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine CloudWait();
    void Upload();
    bool Uploading() const { return fbUser && !restoring_; }

    bool restoring_ = false;
    std::size_t uploads_ = 0;
    static inline StaticInstance<FacebookManager> s_instance;
};

namespace social {
// Registers the cloud copy as the player state's cloud-copy services and
// the lobby's social login (the settings button, the first scene's cloud
// wait, the cloud-save window).
void RegisterCloudCopy();
}  // namespace social
