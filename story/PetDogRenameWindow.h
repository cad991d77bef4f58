#pragma once
// The dog's name, asked for after plot 7: one text input and a continue
// button. The name goes to "Plot"/"DogName" and stands for the dog in the
// talks. A name is kept to what a talk can show as it stands: at most 16
// characters, spaces at either end trimmed, no control characters and no
// markup (the talk's text reads tags), so a typed "<color=red>" or a
// cloud copy carrying one never changes how a talk looks.
//
// Children: "inputName" (an InputField), "ContinueBtn".
#include <functional>
#include <string>

#include "engine/Selectable.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

class PetDogRenameWindow : public UIWindowBase {
public:
    static constexpr std::size_t kMaxName = 16;

    engine::Ref<engine::InputField> inputName;
    // Who waits for the window (the decoration step): runs once when it closes.
    std::function<void()> closed;

    // The name as it is stored and shown.
    static std::string CleanName(const std::string& typed);
    // The English name the window proposes when none is stored.
    static std::string DefaultName();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    void OnClose() override;
    void OnContinueClickCB();
    LOBBY_STANDARD_ANIMS
};
