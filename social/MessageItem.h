#pragma once
// The bubble of a request for lives in the team chat: the asker's name, a
// bar and a count of the helps out of five, and for the other members the
// help button (or its inactive twin once they helped or no help is wanted).
//
// The asker's own lives are credited by MyTeamManager before the entry
// reaches the chat view, so the asker's bubble only shows the count. Another
// member's bubble goes from this chat as soon as it shows five helpers.
//
// Template properties, paths below this object: "helpMessageObj",
// "helpMessageNameText", "helpAmount", "helpNumText", "helpNumObj",
// "helpButtonObj", "helpButton1", "helpButton2"; "helpBtnSprite" a list of
// pictures.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "social/Records.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class MessageItem : public engine::Behaviour {
public:
    static constexpr int kMaxHelps = 5;
    static constexpr float kPopSeconds = 0.25f;
    static constexpr float kOwnCountX = 20.0f;

    engine::Ref<engine::GameObject> helpMessageObj;
    std::vector<std::string> helpBtnSprite;
    engine::Ref<engine::Text> helpMessageNameText;
    engine::Ref<engine::Image> helpAmount;
    engine::Ref<engine::Text> helpNumText;
    engine::Ref<engine::GameObject> helpNumObj;
    engine::Ref<engine::GameObject> helpButtonObj;
    engine::Ref<engine::GameObject> helpButton1;
    engine::Ref<engine::GameObject> helpButton2;
    social::Message message;
    bool isHelpEnd = false;

    void InitMessage(const social::Message& msg);
    void UpMessage(const social::Message& msg);
    void InitHelpMessage(bool isShow);
    // The body shows with a pop from nothing.
    void ShowMessage(engine::GameObject* obj);
    void RemoveMessage();
    void OnClickHelp();

    // The helping members' ids, in order (none for an empty text).
    static std::vector<std::string> Helpers(const std::string& helpUser);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    void Bind();
    std::vector<std::string> paths_;
    bool bound_ = false;
};
