/*
 * Looks up single cells of the story tables and turns a point-list cell into vectors. The six cell
 * readers differ only in the table they hand to Cell, which answers a missing row with one shared
 * empty string. Callers thus get a reference in every case and test for empty text, or ask a Has
 * function first.
 */
#include "story/PlotTables.h"

#include "framework/LanguageWindow.h"
#include "framework/StringUtils.h"

namespace plottables {
namespace {

const std::string& Empty() {
    // Static, because callers keep a reference to it after the lookup has returned.
    static const std::string empty;
    return empty;
}

template <class Table, class Type>
const std::string& Cell(const std::string& key, Type column) {
    if (key.empty()) return Empty();
    // The text key has to become the table's own key first; a failed match ends here, before the
    // table instance is asked for content.
    const auto k = Table::FindKey(key);
    if (!k) return Empty();
    return Table::Instance().GetContentByKeyAndType(*k, column);
}

}  // namespace

const std::string& Item(const std::string& key, data::PlotItemType column) {
    return Cell<data::DataPlotItem>(key, column);
}
const std::string& Select(const std::string& key, data::PlotSelectType column) {
    return Cell<data::DataPlotSelect>(key, column);
}
const std::string& Talk(const std::string& key, data::PlotTalkType column) {
    return Cell<data::DataPlotTalk>(key, column);
}
const std::string& Expression(const std::string& key, data::PlotExpressionType column) {
    return Cell<data::DataPlotExpression>(key, column);
}
const std::string& List(const std::string& key, data::PlotListType column) {
    return Cell<data::DataPlotList>(key, column);
}
const std::string& Reward(const std::string& key, data::PlotRewardType column) {
    return Cell<data::DataPlotReward>(key, column);
}
bool HasReward(const std::string& key) { return data::DataPlotReward::FindKey(key).has_value(); }
bool HasTalk(const std::string& key) { return data::DataPlotTalk::FindKey(key).has_value(); }
bool HasExpression(const std::string& key) { return data::DataPlotExpression::FindKey(key).has_value(); }

const std::string& ItemText(const std::string& key) {
    // LanguageWindow supplies the column number, so the cast picks the language.
    return Item(key, static_cast<data::PlotItemType>(LanguageWindow::GetPlotItemType()));
}

std::vector<engine::Vec2> ParsePoints(const std::string& cell) {
    std::vector<engine::Vec2> out;
    if (cell.empty()) return out;
    for (const auto& entry : StringUtils::Split(cell, '|')) {
        const auto parts = StringUtils::Split(entry, '*');
        // "10*20|7|3*4*5|a*2" gives just (10, 20): the others have one part, three parts and a
        // non-number.
        if (parts.size() != 2) continue;
        const auto x = StringUtils::ParseInt(parts[0]);
        const auto y = StringUtils::ParseInt(parts[1]);
        if (x && y) out.push_back({static_cast<float>(*x), static_cast<float>(*y)});
    }
    return out;
}

}  // namespace plottables
