/*
 * Stands in for a real support desk in tests: instead of showing anything, the overrides append
 * one line each to a shared list, so a test can compare both the calls and their order. The
 * installer hands the same desk to Support and to the test, which then reads what the code under
 * test caused. Init also keeps the event callback, so a test can fire support events itself.
 */
#pragma once
// A support desk for tests: records every call as one text and keeps the
// last profile sent. InstallRecordingSupportDesk registers one.
#include <memory>
#include <string>
#include <vector>

#include "platform/SupportDesk.h"

namespace platform {

struct RecordingSupportDesk : SupportDesk {
    std::vector<std::string> calls;
    SupportProfile profile;
    std::function<void(const std::string&)> onEvent;

    void Init(const std::string& appKey, const std::string& domain, const std::string& appId,
              std::function<void(const std::string&)> events) override {
        calls.push_back("Init " + appKey + " " + domain + " " + appId);
        onEvent = std::move(events);
    }
    void ShowAllFAQSections(bool conversationAlways, bool humanOnBot) override {
        // A flag that is off is written as "-", so the text keeps its number of parts:
        // ShowAllFAQSections(true, false) gives "FAQ conversation -".
        calls.push_back(std::string("FAQ ") + (conversationAlways ? "conversation" : "-") + " " +
                        (humanOnBot ? "human" : "-"));
    }
    void ShowConversation(bool humanOnBot) override {
        calls.push_back(std::string("Conversation ") + (humanOnBot ? "human" : "-"));
    }
    void ShowOperation(int tab, const std::string& title, bool humanOnBot, const std::string& welcome) override {
        calls.push_back("Operation " + std::to_string(tab) + " " + title + " " + (humanOnBot ? "human" : "-") + " " +
                        welcome);
    }
    void UpdateUserInfo(const SupportProfile& p) override {
        calls.push_back("UserInfo");
        profile = p;
    }
    void UpdateLanguage(const std::string& code) override { calls.push_back("Language " + code); }
};

inline std::shared_ptr<RecordingSupportDesk> InstallRecordingSupportDesk() {
    auto desk = std::make_shared<RecordingSupportDesk>();
    Support::SetDesk(desk);
    return desk;
}

}  // namespace platform
