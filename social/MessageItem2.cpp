/*
 * Writes a one-line chat entry, the member's name and the language text of the given key, into a
 * text part that is looked up until it is found.
 */
#include "social/MessageItem2.h"

#include "engine/Graphic.h"
#include "framework/LanguageManager.h"
#include "level/LevelUI.h"
#include "social/TeamItem.h"

void ChatLineItem::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    path_ = levelui::PathProp(p, "messageText");
}

// A line made while the chat tab is hidden is set before its Awake runs.
void ChatLineItem::Awake() { Bind(); }

void ChatLineItem::Bind() {
    if (!messageText) messageText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(gameObject(), path_));
}

void ChatLineItem::ShowLine(const social::Message& message, const char* key) {
    Bind();
    engine::Text* text = messageText.Get();
    if (!text) return;
    // Rich text is off so that markup in a member's name isn't interpreted.
    text->SetSupportRichText(false);
    text->SetText(social::PlainShown(message.username, social::kShownName) + " " + LanguageManager::GetTextByKey(key));
}
