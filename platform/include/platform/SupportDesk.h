#pragma once
// Our own layer over a customer-support service: FAQ, conversation and
// operation pages, the player's profile and the language. The game talks to
// Support::Desk(); the default desk is "none" (nothing opens, nothing is
// logged). The desktop's stand-in opens nothing either and logs the page that
// was asked for; tests use testing/RecordingSupportDesk.h. Registrations
// last for one runtime.
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct SupportProfile {
    std::string userId;
    std::string userName;
    std::string tags;        // comma-separated
    std::string customData;  // a JSON object as text
};

class SupportDesk {
public:
    virtual ~SupportDesk() = default;
    // Starts the service with its app key, domain and app id. `onEvent` gets
    // the service's own notices (initialised, a form sent, pages opened or
    // closed) as one text each, on the main thread.
    virtual void Init(const std::string& /*appKey*/, const std::string& /*domain*/, const std::string& /*appId*/,
                      std::function<void(const std::string&)> /*onEvent*/) {}
    virtual void ShowAllFAQSections(bool /*conversationAlways*/, bool /*humanOnBot*/) {}
    virtual void ShowConversation(bool /*humanOnBot*/) {}
    virtual void ShowOperation(int /*tab*/, const std::string& /*title*/, bool /*humanOnBot*/,
                               const std::string& /*welcome*/) {}
    virtual void UpdateUserInfo(const SupportProfile& /*profile*/) {}
    virtual void UpdateLanguage(const std::string& /*code*/) {}
};

// The desktop stand-in: logs what was asked for and opens nothing.
class DesktopSupportDesk : public SupportDesk {
public:
    void Init(const std::string& appKey, const std::string& domain, const std::string& appId,
              std::function<void(const std::string&)> onEvent) override;
    void ShowAllFAQSections(bool conversationAlways, bool humanOnBot) override;
    void ShowConversation(bool humanOnBot) override;
    void ShowOperation(int tab, const std::string& title, bool humanOnBot, const std::string& welcome) override;
    void UpdateUserInfo(const SupportProfile& profile) override;
    void UpdateLanguage(const std::string& code) override;
};

class Support {
public:
    static SupportDesk& Desk();
    // Null puts "none" back.
    static void SetDesk(std::shared_ptr<SupportDesk> desk);
};

}  // namespace platform
