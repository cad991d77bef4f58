/*
 * Holds the current runtime's uploader, never null, so callers can upload without a check.
 */
#include "data/CloudCopy.h"

#include "engine/Runtime.h"

namespace {

struct CloudCopyState {
    explicit CloudCopyState(engine::Runtime&) {}
    std::shared_ptr<CloudCopyServices> cloud = std::make_shared<CloudCopyServices>();
};

CloudCopyState& State() { return engine::Runtime::Get().Service<CloudCopyState>(); }

}  // namespace

CloudCopyServices& PlayerStateServices::CloudCopy() { return *State().cloud; }

// Null puts a plain CloudCopyServices back; a reference taken earlier from CloudCopy() may dangle
// after the swap.
void PlayerStateServices::SetCloudCopy(std::shared_ptr<CloudCopyServices> cloud) {
    State().cloud = cloud ? std::move(cloud) : std::make_shared<CloudCopyServices>();
}
