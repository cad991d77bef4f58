#pragma once
// A veil for tests: a stack of open veils by ticket, as the TopBar layer
// would hold them, and every call recorded. InstallRecordingVeil registers one.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "social/SocialServices.h"

namespace social {

struct RecordingVeil : SocialVeil {
    std::vector<std::uint64_t> open;  // bottom to top
    std::vector<std::string> calls;
    std::uint64_t next = 0;
    bool otherTopBarWindow = false;   // a TopBar window above the veils

    std::uint64_t Open() override {
        open.push_back(++next);
        calls.push_back("open " + std::to_string(next));
        return next;
    }
    std::uint64_t Current() override { return !otherTopBarWindow && !open.empty() ? open.back() : 0; }
    void Close(std::uint64_t ticket) override {
        if (ticket == 0 || ticket != Current()) return;
        open.pop_back();
        calls.push_back("close " + std::to_string(ticket));
    }
    bool TopBarEmpty() override { return open.empty() && !otherTopBarWindow; }
    bool Showing() const { return !open.empty(); }
};

inline std::shared_ptr<RecordingVeil> InstallRecordingVeil() {
    auto v = std::make_shared<RecordingVeil>();
    SocialServices::SetVeil(v);
    return v;
}

}  // namespace social
