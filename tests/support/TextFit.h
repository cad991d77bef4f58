#pragma once
// Labels that do not hold their text: for the layout tests that lay windows
// and scenes out in every language. A label fits when its text, at the size
// it is drawn at (its font size, or what best fit chose), stays inside its
// rectangle with no word cut between its letters (Text::fitsRect).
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

// Appends one line per shown label of `root` that does not hold its text
// at the size it is drawn at (best fit chooses it within its range).
inline void LabelMisfits(engine::GameObject* root, const std::string& lang, std::vector<std::string>& out) {
    if (!root) return;
    for (auto* t : root->GetComponentsInChildren<engine::Text>()) {
        if (t->text().empty() || !t->enabled()) continue;
        const auto r = t->rectTransform()->rect();
        if (t->fitsRect()) continue;
        const auto b = t->drawnBounds();
        out.push_back(ObjectPath(t->gameObject()) + " '" + t->text() + "' (" + lang + ", size " +
                      std::to_string(t->fontSizeUsed()) + ", box " + std::to_string(static_cast<int>(r.width)) +
                      " x " + std::to_string(static_cast<int>(r.height)) + "): drawn " +
                      std::to_string(static_cast<int>(b.width)) + " x " + std::to_string(static_cast<int>(b.height)) +
                      (SpacesWords(lang) ? " or a word cut" : ""));
    }
}

}  // namespace testsupport
