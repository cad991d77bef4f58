#pragma once
// The customer-support desk, on the kept object "AIHelpMgr". It starts the
// support service with three settings of the settings file (app key, domain,
// app id); while any of them is empty the service is unavailable and every
// call is skipped.
#include <cstdint>
#include <string>

#include "engine/GameObject.h"
#include "level/LevelUI.h"

class AIHelpMgr : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "AIHelpMgr";
    static constexpr const char* AppKeySetting = "supportAppKey";
    static constexpr const char* DomainSetting = "supportDomain";
    static constexpr const char* AppIdSetting = "supportAppId";
    // The game's own install id, the player's id at the support desk.
    static constexpr const char* Table = "AIHelp";
    static constexpr const char* InstallIdKey = "InstallId";
    static AIHelpMgr* Instance() { return s_instance.Get(); }

    bool available() const { return available_; }

    void showAllFAQSections(std::int32_t level);
    void showConversation(std::int32_t level);
    void showOperation(std::int32_t level);
    void updateUserInfo();
    void updateLanguage(const std::string& lan);

    // The profile's parts.
    static std::string GoldBucket(std::int32_t gold);
    // Empty for a next level below 1 (the field is then left out).
    static std::string LevelBucket(std::int32_t level);
    static std::string CustomData();
    // Made once, kept in the records.
    static std::string InstallId();

protected:
    void Awake() override;

private:
    bool available_ = false;
    static inline StaticInstance<AIHelpMgr> s_instance;
};
