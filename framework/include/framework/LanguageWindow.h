#pragma once
// The popup in which the player picks the language. Picking a code other than
// the stored one stores it, tells the support desk, restarts the game at its
// first scene and destroys every window, so every text is read again in the
// new language.
//
// The class also holds the columns of the stored code in the story tables
// that carry their own language columns (the language table's own column is
// LanguageManager's); each is looked up once and cached.
//
// Template properties: "arrBT" (paths of one object per offered language,
// each named by its code, with a child "Button" whose child "Text" has an
// Outline), "spriteSelect", "spriteNormal" (sprite paths), "colSelect",
// "colNormal" (outline colours). The close button is the child "Close" of
// m_objectList.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "framework/UIWindowBase.h"

class LanguageWindow : public UIWindowBase {
public:
    static constexpr const char* FirstScene = "MainScene";

    std::vector<engine::Ref<engine::GameObject>> arrBT;
    std::string spriteSelect;
    std::string spriteNormal;
    engine::Color colSelect{1, 1, 1, 1};
    engine::Color colNormal{0, 0, 0, 1};

    // The column of the stored code: in the language table (LanguageENType)
    // and in the story tables (PlotListType, PlotTalkType,
    // PlotExpressionType, PlotItemType). 0 when the code names no column.
    static int GetLanguageType();
    static int GetPlotListType();
    static int GetPlotTalkType();
    static int GetPlotExpressionType();
    static int GetPlotItemType();
    // Forgets all five cached columns.
    static void ResetLanguage();
    // "cnc" -> "zh_TW", "cn" -> "zh_CN", others lower-cased.
    static std::string getAIHelpLangCode(const std::string& code);

    // A language button was pressed.
    void OnSelectClickCB(const std::string& code);
    // Closes this window with its exit animation.
    void OnCloseClickCB();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }

    void Load(const nlohmann::json& props) override;

private:
    std::vector<std::string> buttonPaths_;
};
