/*
 * Holds the one current support desk and supplies the desktop version, whose calls end as log
 * lines. The holder lives as a runtime service that starts with a plain SupportDesk, and callers
 * reach it through Desk(), so replacing it with SetDesk redirects later calls without their
 * knowing.
 */
#include "platform/SupportDesk.h"

#include "engine/Log.h"
#include "engine/Runtime.h"

namespace platform {
namespace {

struct SupportState {
    explicit SupportState(engine::Runtime&) {}
    std::shared_ptr<SupportDesk> desk = std::make_shared<SupportDesk>();
};

SupportState& State() { return engine::Runtime::Get().Service<SupportState>(); }

void Note(const std::string& what) { engine::Log::Info("support desk (desktop): " + what + "; nothing opens here"); }

}  // namespace

SupportDesk& Support::Desk() { return *State().desk; }

void Support::SetDesk(std::shared_ptr<SupportDesk> desk) {
    // Null puts a fresh plain SupportDesk back instead of being stored, because Desk()
    // dereferences the pointer without a check. A reference taken from Desk() earlier does not
    // keep the old desk alive.
    State().desk = desk ? std::move(desk) : std::make_shared<SupportDesk>();
}

// The keys themselves stay out of the log.
void DesktopSupportDesk::Init(const std::string&, const std::string& domain, const std::string&,
                              std::function<void(const std::string&)> onEvent) {
    Note("started for " + domain);
    if (onEvent) onEvent("initialised");
}
void DesktopSupportDesk::ShowAllFAQSections(bool, bool) { Note("the FAQ pages were asked for"); }
void DesktopSupportDesk::ShowConversation(bool) { Note("a conversation was asked for"); }
void DesktopSupportDesk::ShowOperation(int tab, const std::string&, bool, const std::string&) {
    Note("the operation pages (tab " + std::to_string(tab) + ") were asked for");
}
void DesktopSupportDesk::UpdateUserInfo(const SupportProfile&) { Note("the player's profile was sent"); }
void DesktopSupportDesk::UpdateLanguage(const std::string& code) { Note("language " + code); }

}  // namespace platform
