/*
 * Runs the language selection window and caches which column of each story table holds the stored
 * language. Each button's object is named after its language code: OnInit ties clicks to that name
 * and OnOpen highlights the one that matches the stored code. Picking another language stores it,
 * drops the cached columns, informs the shop service, changes the scene and destroys the UI. The
 * column getters can be used without an open window, as their cache is a service of the engine
 * runtime.
 */
#include "framework/LanguageWindow.h"

#include <array>
#include <cctype>
#include <string_view>

#include "UIProps.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/DebugHelper.h"
#include "framework/FrameworkServices.h"
#include "framework/LanguageManager.h"
#include "framework/UIManager.h"

namespace {

// The story tables' columns from 0 up to their last language column.
constexpr std::array<std::string_view, 12> kPlotListColumns = {"Index", "PlotID", "CN", "EN",  "CNC", "ES",
                                                               "PT",    "FR",     "BE", "DE",  "ITA", "JP"};
// The tables order their columns differently, so each needs its own list and cached index: EN is 3
// in the plot list, 4 here, 3 in the expressions and 1 in the items. A list must match its table's
// column order, and its entry 0 must not be a language, because 0 means not found.
constexpr std::array<std::string_view, 13> kPlotTalkColumns = {"TalkID", "Left", "Right", "CN", "EN",  "CNC", "ES",
                                                               "PT",     "FR",   "BE",    "DE", "ITA", "JP"};
constexpr std::array<std::string_view, 12> kPlotExpressionColumns = {"ExpressionID", "Path", "CN", "EN", "ES",  "PT",
                                                                     "FR",           "BE",   "DE", "CNC", "ITA", "JP"};
constexpr std::array<std::string_view, 11> kPlotItemColumns = {"Index", "EN", "CNC", "ES",  "PT", "FR",
                                                               "BE",    "DE", "ITA", "JP", "CN"};

// One cached index per story table, where 0 means not looked up yet.
struct LanguageColumns {
    explicit LanguageColumns(engine::Runtime&) {}
    int language1 = 0, language2 = 0, language3 = 0, language4 = 0;
};

LanguageColumns& Columns() { return engine::Runtime::Get().Service<LanguageColumns>(); }

template <std::size_t N>
int Cached(int& slot, const std::array<std::string_view, N>& columns) {
    if (slot != 0) return slot;
    // A code that names no column is looked up again next time.
    slot = LanguageManager::FindLanguageColumn(columns.data(), columns.size());
    return slot;
}

}  // namespace

int LanguageWindow::GetLanguageType() { return LanguageManager::GetLanguageType(); }
int LanguageWindow::GetPlotListType() { return Cached(Columns().language1, kPlotListColumns); }
int LanguageWindow::GetPlotTalkType() { return Cached(Columns().language2, kPlotTalkColumns); }
int LanguageWindow::GetPlotExpressionType() { return Cached(Columns().language3, kPlotExpressionColumns); }
int LanguageWindow::GetPlotItemType() { return Cached(Columns().language4, kPlotItemColumns); }

void LanguageWindow::ResetLanguage() {
    LanguageManager::ResetLanguage();
    // Assigning a fresh object zeroes all four slots. Cached returns a non-zero slot without
    // reading the stored code, so a slot left alone would keep the old language.
    Columns() = LanguageColumns(engine::Runtime::Get());
}

// Only the two Chinese codes are mapped, CNC to zh_TW and CN to zh_CN; others are just lowercased,
// so EN gives en.
std::string LanguageWindow::getAIHelpLangCode(const std::string& code) {
    std::string lower = code;
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "cnc") lower = "zh_TW";
    else if (lower == "cn") lower = "zh_CN";
    DebugHelper::Log("lang is " + lower);
    return lower;
}

void LanguageWindow::Load(const nlohmann::json& props) {
    UIWindowBase::Load(props);
    uiprops::GetStrings(props, "arrBT", buttonPaths_);
    uiprops::GetString(props, "spriteSelect", spriteSelect);
    uiprops::GetString(props, "spriteNormal", spriteNormal);
    uiprops::GetColor(props, "colSelect", colSelect);
    uiprops::GetColor(props, "colNormal", colNormal);
}

void LanguageWindow::OnInit() {
    arrBT.clear();
    for (const auto& path : buttonPaths_)
        arrBT.emplace_back(path.empty() ? nullptr : uiprops::Resolve(gameObject(), path));
    // The click handlers hold a Ref and test it on each click, where a captured raw pointer could
    // not show that the window is gone.
    engine::Ref<LanguageWindow> self(this);
    for (auto& bt : arrBT) {
        engine::GameObject* go = bt.Get();
        if (!go) continue;
        engine::Transform* child = go->transform()->Find("Button");
        auto* button = child ? child->gameObject()->GetComponent<engine::Button>() : nullptr;
        if (!button) continue;
        // Copied into the handler, since the click comes long after this loop has ended.
        const std::string code = go->name();
        button->onClick.Add([self, code] {
            if (LanguageWindow* w = self.Get()) w->OnSelectClickCB(code);
        });
    }
    if (m_objects.count("Close"))
        if (auto* close = GetObject("Close")->GetComponent<engine::Button>())
            close->onClick.Add([self] {
                if (LanguageWindow* w = self.Get()) w->OnCloseClickCB();
            });
}

// Repaints every button on each opening, because the stored code may have changed since the last
// one. A button lacking one of the parts is painted as far as its parts allow.
void LanguageWindow::OnOpen() {
    const std::string stored = LanguageManager::GetStoredLanguage();
    for (auto& bt : arrBT) {
        engine::GameObject* go = bt.Get();
        if (!go) continue;
        const bool selected = go->name() == stored;
        engine::Transform* button = go->transform()->Find("Button");
        if (!button) continue;
        if (auto* img = button->gameObject()->GetComponent<engine::Image>())
            img->SetSprite(selected ? spriteSelect : spriteNormal);
        if (engine::Transform* text = button->Find("Text"))
            if (auto* outline = text->gameObject()->GetComponent<engine::Outline>())
                outline->effectColor = selected ? colSelect : colNormal;
    }
}

void LanguageWindow::OnSelectClickCB(const std::string& code) {
    // Picking the current language only closes the window; no scene change is needed.
    if (code == LanguageManager::GetStoredLanguage()) {
        UIManager::CloseUIWindow(this, true);
        return;
    }
    // Stores the code and forgets the language table's column.
    LanguageManager::ChangeLanguage(code);
    // ChangeLanguage leaves the story tables' columns cached, so they are cleared before the new
    // scene can read them.
    ResetLanguage();
    FrameworkServices::Shop().UpdateSupportLanguage(getAIHelpLangCode(code));
    FrameworkServices::Entry().ChangeScene(FirstScene);
    // Kept last, so nothing here uses the window or the code after the UI is destroyed.
    UIManager::DestroyAllUI();
}

void LanguageWindow::OnCloseClickCB() { UIManager::CloseUIWindow(this, true); }
