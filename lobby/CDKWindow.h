#pragma once
// The developer panel: command buttons that change the player's state for
// testing, and a number box for the commands that take a number. Only a
// developer build shows the lobby's button that opens it.
//
// Children: Bg; Panel with the number box "inputField", CloseBtn and the
// command buttons under "Panel/Commands", each named by its command ("rate",
// "ClearAll", "Level", ...); a press passes the button's name to
// OnClickButton.
#include <optional>
#include <string>

#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

namespace engine {
class InputField;
}

class CDKWindow : public UIWindowBase {
public:
    engine::Ref<engine::InputField> inputField;

    // Runs the command called `name`.
    void OnClickButton(const std::string& name);

    // The number in the box: empty box -> nullopt with `typed` false; a text
    // that is not a whole number -> nullopt with `typed` true.
    std::optional<std::int32_t> Number(bool& typed) const;

    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS

private:
    // The commands that need no number; true when the click ends there.
    bool PlainCommand(const std::string& name);
    // The commands that take the number; true when the game restarts.
    bool NumberCommand(const std::string& name, std::int32_t n);
};
