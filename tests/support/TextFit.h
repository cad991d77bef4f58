#pragma once
// Labels that do not hold their text: for the layout tests that lay windows
// and scenes out in every language. A label fits when its text, at its own
// font size (nothing shrinks it), stays inside its rectangle, and, in a
// language that spaces its words, no word is cut between its letters.
#include <sstream>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"

namespace testsupport {

inline const char* const kLanguages[] = {"EN", "CN", "CNC", "ES", "PT", "FR", "BE", "DE", "ITA", "JP"};

inline bool SpacesWords(const std::string& lang) { return lang != "CN" && lang != "CNC" && lang != "JP"; }

inline std::string ObjectPath(const engine::GameObject* go) {
    std::string p = go->name();
    for (auto* t = go->transform()->parent(); t; t = t->parent()) p = t->gameObject()->name() + "/" + p;
    return p;
}

// A word's width at the label's own size and style: measured on the label
// itself, its text put back after.
inline float WordWidth(engine::Text& t, const std::string& word) {
    const std::string text = t.text();
    t.SetText(word);
    const float w = t.preferredWidth();
    t.SetText(text);
    return w;
}

// Appends one line per shown label of `root` that does not hold its text.
inline void LabelMisfits(engine::GameObject* root, const std::string& lang, std::vector<std::string>& out) {
    if (!root) return;
    for (auto* t : root->GetComponentsInChildren<engine::Text>()) {
        if (t->text().empty() || !t->enabled()) continue;
        const auto r = t->rectTransform()->rect();
        const std::string where = ObjectPath(t->gameObject()) + " '" + t->text() + "' (" + lang + ", size " +
                                  std::to_string(t->fontSize()) + ", box " + std::to_string(static_cast<int>(r.width)) +
                                  " x " + std::to_string(static_cast<int>(r.height)) + ")";
        const bool wraps = t->horizontalOverflow() == engine::Text::HorizontalWrapMode::Wrap;
        if (!wraps && t->preferredWidth() > r.width + 1)
            out.push_back(where + ": " + std::to_string(static_cast<int>(t->preferredWidth())) + " wide");
        if (t->preferredHeight() > r.height + 1)
            out.push_back(where + ": " + std::to_string(static_cast<int>(t->preferredHeight())) + " high");
        if (wraps && SpacesWords(lang)) {
            std::istringstream words(t->text());
            for (std::string w; words >> w;)
                if (WordWidth(*t, w) > r.width + 1) out.push_back(where + ": the word '" + w + "' is cut");
        }
    }
}

}  // namespace testsupport
