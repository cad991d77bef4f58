// A service type named like one in SceneTest.cpp, in this file's own anonymous
// namespace: the runtime must keep the two apart.
#include "engine/Runtime.h"

namespace {

struct SameNamedState {
    explicit SameNamedState(engine::Runtime&) {}
    double other = 2.5;
};

}  // namespace

const void* SameNamedStateOfTheOtherFile(engine::Runtime& rt) { return &rt.Service<SameNamedState>(); }
