#pragma once
// The chat line of a member who left or was removed (kinds 3 and 4). Whether
// the player itself was removed is MyTeamManager's question to the server
// (OnKickedEntry): any member can write such a line.
#include "social/MessageItem2.h"

class MessageItem3 : public ChatLineItem {
public:
    void InitMessage(const social::Message& message) { ShowLine(message, "LeftTheTeam"); }
};
