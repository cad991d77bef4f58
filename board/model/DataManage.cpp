/*
 * Sets the shared board size; the teardown also clears the registration flag, so the next
 * runtime's first call registers it again.
 */
#include "board/model/DataManage.h"

#include "engine/Runtime.h"

namespace {
bool s_resetRegistered = false;
}  // namespace

void DataManage::SetSize(int width, int height) {
    if (!s_resetRegistered) {
        s_resetRegistered = true;
        engine::RegisterTeardown([] {
            GribWidth = kDefaultSize;
            GribHeight = kDefaultSize;
            s_resetRegistered = false;
        });
    }
    GribWidth = width;
    GribHeight = height;
}
