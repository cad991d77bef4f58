#pragma once
// What the Christmas activity and the pet need of the social network and of
// the analytics, which live in layers above this one: a link share and the
// Christmas analytics line. Each is a function the higher layer sets at
// start-up, for the current runtime.
//
// The share's default answers at once with an error ("no social network"),
// so nothing is ever paid for a share that no social layer carried out. The
// Christmas line's default drops it.
#include <cstdint>
#include <functional>
#include <string>

namespace events {

struct ShareLinkRequest {
    std::string contentAddress;
    std::string title;
    std::string description;
    std::string pictureAddress;
};

struct ShareLinkResult {
    bool cancelled = false;
    std::string error;   // empty: no error
    std::string postId;  // may be empty on a share that went through
    // Neither cancelled nor failed: the share happened, whatever the post id.
    bool Succeeded() const { return !cancelled && error.empty(); }
};

using ShareLinkDone = std::function<void(const ShareLinkResult&)>;
using ShareLinkFunction = std::function<void(const ShareLinkRequest&, ShareLinkDone)>;

// Null puts the default back.
void SetShareLink(ShareLinkFunction share);
// Starts a share; `done` runs once, on the main thread, possibly before this returns.
void ShareLink(const ShareLinkRequest& request, ShareLinkDone done);

// The kinds of the Christmas analytics line, in the analytics' own order.
enum class ChristmasLogType : std::int32_t { Click = 0, Select = 1, Complete = 2, Share = 3, Gift = 4 };
const char* ChristmasLogTypeName(ChristmasLogType type);

void SetChristmasLog(std::function<void(ChristmasLogType, const std::string& missionId)> log);
void ChristmasLog(ChristmasLogType type, const std::string& missionId);

}  // namespace events
