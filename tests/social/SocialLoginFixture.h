#pragma once
// The team tests' game with the social SDK's recording double registered,
// for the login, cloud copy, boards and like and share windows.
#include "SocialFixture.h"
#include "platform/testing/RecordingSocialSdk.h"

namespace socialtest {

class SocialLoginTest : public SocialTest {
protected:
    void Prepare() override {
        SocialTest::Prepare();
        sdk = platform::RecordingSocialSdk::Install();
        // Signed as the game's own stand-in signs, with the key the store checks.
        sdk->tokenKey = [] { return DBManager::CloudTokenKey(); };
    }

    std::shared_ptr<platform::RecordingSocialSdk> sdk;
};

}  // namespace socialtest
