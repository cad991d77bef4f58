#pragma once
// The one-line chat entries: MessageItem2 for a member who joined,
// MessageItem3 (its own file) for one who left or was removed. Each shows
// the member's name as plain text, a blank and the line's language text.
//
// Template property: "messageText", the path of the line's text.
#include <string>

#include "engine/GameObject.h"
#include "social/Records.h"

namespace engine {
class Text;
}

class ChatLineItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> messageText;
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void ShowLine(const social::Message& message, const char* key);

private:
    void Bind();
    std::string path_;
};

class MessageItem2 : public ChatLineItem {
public:
    void InitMessage(const social::Message& message) { ShowLine(message, "JoinedTheTeam"); }
};
