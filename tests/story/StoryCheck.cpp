/*
 * Cross-checks the story's tables, mission tree, page layout, room templates and pictures, and
 * returns what disagrees as lines of the form "where: what". CheckStory first builds the table
 * index, then lets one Checker run its passes in a fixed order. Early passes fill the lists of
 * plots, missions, designs, links and rooms that later ones read, so the order matters. A pass
 * notes a fault and goes on where it can, so one run can name many. The last pass plays a new
 * player's first choices on the shared plot record and mission manager, and leaves both reset.
 */
#include "StoryCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Art.h"
#include "engine/Bundle.h"
#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Presentation.h"
#include "engine/Resources.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "lobby/MainScene.h"
#include "story/MissionMgr.h"
#include "story/PlotData.h"
#include "story/TableSnap.h"

namespace storycheck {

// Plots count from 1. The three formulas join without a gap: plot 6 has i = 5 and starts at 40 * 5
// - 99 = 101, plot 11 has i = 10 and starts at 100 * 10 - 699 = 301.
int FirstLevelOfPlot(int plot) {
    const int i = plot - 1;
    if (i < 5) return 20 * i + 1;
    if (i < 10) return 40 * i - 99;
    return 100 * i - 699;
}

// Must change together with FirstLevelOfPlot: each plot ends one level before the next begins.
// Plot 5 ends at 20 * 4 + 20 = 100 and plot 10 at 40 * 9 - 60 = 300.
int LastLevelOfPlot(int plot) {
    const int i = plot - 1;
    if (i < 5) return 20 * i + 20;
    if (i < 10) return 40 * i - 60;
    return 100 * i - 600;
}

namespace {

// These are column names as well. Each table passed through Languages needs all ten, or the lookup
// throws.
constexpr const char* kLanguages[] = {"EN", "CN", "CNC", "ES", "PT", "FR", "BE", "DE", "ITA", "JP"};
// One size serves three checks: the range of tip and effect points, the scale between picture and
// canvas, and the size each room must have.
constexpr int kPictureWidth = 768, kPictureHeight = 1024;
constexpr int kMaxPlot1Missions = 12;  // its analytics steps 1 to 36 stay below the completion event (37)
constexpr const char* kPackName = "plotasset";

// One story table by row position and column name.
template <class Table, class Names>
struct View {
    // Names supplies the keys and columns, Table the cells. The view holds nothing but the name
    // for messages, so each pass simply makes its own.
    std::string name = std::string(Names::table);
    std::size_t Rows() const { return Names::keys.size(); }
    std::string Key(std::size_t r) const { return std::string(Names::keys[r]); }
    std::string At(std::size_t r) const { return name + " " + Key(r); }
    // Gives the row's position, which the other methods take, or nothing for an unknown key.
    std::optional<std::size_t> Find(const std::string& key) const {
        for (std::size_t r = 0; r < Rows(); ++r)
            if (Names::keys[r] == key) return r;
        return std::nullopt;
    }
    // Finds the column's position in Names and reads the cell at that same position, so a row's
    // cells must be in the order of Names::columns. An unknown column throws, and no pass catches
    // it: a misspelt name ends the run instead of passing for an empty cell.
    const std::string& operator()(std::size_t r, std::string_view column) const {
        for (std::size_t c = 0; c < Names::columns.size(); ++c)
            if (Names::columns[c] == column) return Table::Instance().GetContentByKey(Names::keys[r])[c];
        throw std::logic_error(name + " has no column " + std::string(column));
    }
    // Nothing but the row's own key: a row kept for a plot that does not ship.
    bool Blank(std::size_t r) const {
        const auto& row = Table::Instance().GetContentByKey(Names::keys[r]);
        // Starts at 1 because the first cell is the key. Any other filled cell makes the row count
        // as in use.
        for (std::size_t c = 1; c < row.size(); ++c)
            if (!row[c].empty()) return false;
        return true;
    }
};

using ItemView = View<data::DataPlotItem, data::PlotItemNames>;
using SelectView = View<data::DataPlotSelect, data::PlotSelectNames>;
using TalkView = View<data::DataPlotTalk, data::PlotTalkNames>;
using ExprView = View<data::DataPlotExpression, data::PlotExpressionNames>;
using ListView = View<data::DataPlotList, data::PlotListNames>;
using RewardView = View<data::DataPlotReward, data::PlotRewardNames>;

// Takes digits only, so "-1", " 5" and "" give nothing. The limit of nine digits keeps stoi inside
// int: 999999999 fits, while ten digits might not and would throw.
std::optional<int> Whole(const std::string& text) {
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(text);
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A picture is there when a PNG ships at the path or a style rule names it
// (not only a catch-all of the whole game).
bool HasPicture(const std::filesystem::path& assets, const std::string& path) {
    // A PNG settles it at once. Only without one are the style rules asked.
    if (std::filesystem::exists(assets / "Resources" / (path + ".png"))) return true;
    const auto rule = engine::Art::Match(path);
    // An empty pattern means no rule matched. A pattern that begins with '*' fits far too many
    // paths to show that this picture was meant.
    return !rule.pattern.empty() && rule.pattern.front() != '*' && rule.pattern != "*";
}

// A rectangle in the room's picture units, y down from the top edge as the
// tip columns count.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Tips, tools and controls are all given by centre and size, so each box is made here and x0
    // <= x1, y0 <= y1 hold for sizes of 0 or more.
    static Box Around(float x, float y, float w, float h) { return {x - w / 2, y - h / 2, x + w / 2, y + h / 2}; }
    // The comparisons are strict, so boxes that only share an edge do not overlap: 0..10 and
    // 10..20 are apart.
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    // Edges count as inside: a box that ends exactly at 768 still fits.
    bool InsideRoom() const { return x0 >= 0 && y0 >= 0 && x1 <= kPictureWidth && y1 <= kPictureHeight; }
    std::string Text() const {
        auto n = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
        return n(x0) + ".." + n(x1) + " x " + n(y0) + ".." + n(y1);
    }
};

// A template's object by child names ("A/B/C"), or null.
const nlohmann::json* ChildAt(const nlohmann::json& node, const std::string& path) {
    // Goes down one level for each name. When siblings share a name the last one is taken, because
    // the loop does not stop at a match. The result points into the caller's document and is valid
    // only as long as that lives.
    const nlohmann::json* at = &node;
    for (const auto& name : StringUtils::Split(path, '/')) {
        const nlohmann::json* next = nullptr;
        if (auto kids = at->find("children"); kids != at->end())
            for (const auto& c : *kids)
                if (c.value("name", "") == name) next = &c;
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// Returns the first component of the type, or null if the node has none or no component list at
// all.
const nlohmann::json* ComponentOf(const nlohmann::json& node, const std::string& type) {
    if (auto comps = node.find("components"); comps != node.end())
        for (const auto& c : *comps)
            if (c.value("type", "") == type) return &c;
    return nullptr;
}

// A null rectangle, an absent field and a field that is not a pair all read as 0, 0. Callers can
// therefore chain lookups and test only the nodes they must have.
std::array<float, 2> Pair(const nlohmann::json* rect, const char* field) {
    if (!rect) return {0, 0};
    auto it = rect->find(field);
    if (it == rect->end() || !it->is_array() || it->size() != 2) return {0, 0};
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// The same key names the mission's row in PlotItem and in PlotSelect. item and select hold the two
// row positions, so later passes need no search.
struct Mission {
    int plot = 0, id = 0;
    std::string key;  // PlotItem row
    std::size_t item = 0, select = 0;
};

class Checker {
public:
    explicit Checker(std::filesystem::path assets) : assets_(std::move(assets)) {}

    // CheckItems needs the tree's missions from CheckTree. CheckReach, CheckSelects and CheckTalks
    // need the mission list from CheckItems. CheckRooms needs the room paths from CheckPlots, and
    // CheckPrices the designs and links from CheckSelects.
    std::vector<std::string> Run() {
        CheckTree();
        CheckItems();
        CheckReach();
        CheckSelects();
        CheckTalks();
        CheckExpressions();
        CheckPlots();
        CheckRooms();
        CheckPrices();
        CheckFirstDecorations();
        // The list is moved out, so a Checker serves for one Run.
        return std::move(faults_);
    }

private:
    void Fault(const std::string& where, const std::string& what) { faults_.push_back(where + ": " + what); }

    // ---- the mission tree: plots 1..N in order, each 10 to 20 missions in
    // stages with at least one group and one "Child".
    void CheckTree() {
        // Getting the manager and walking its tree both lie inside the try. If either throws,
        // treeBroken_ tells later passes not to compare against a tree that is only partly known.
        try {
            auto& m = MissionMgr::Instance();
            int expected = 1;
            for (const auto& [name, scene] : m.root().dicChild) {
                const std::string where = "mission tree " + name;
                const auto parts = StringUtils::Split(name, '_');
                // Fewer than three parts, or a first part that is not a number, leaves the plot
                // unknown: "4_a_b" is plot 4, "4_a" is a fault.
                const auto plot = parts.size() >= 3 ? Whole(parts[0]) : std::nullopt;
                if (!plot) {
                    Fault(where, "a plot's name is its id and at least two more parts joined by '_'");
                    treeBroken_ = true;
                    continue;
                }
                if (*plot != expected) Fault(where, "plots go 1, 2, 3 ... in file order; expected " + std::to_string(expected));
                // Counting resumes from the plot that was found, so one gap gives one fault: in 1,
                // 2, 4, 5 only 4 is named.
                expected = *plot + 1;
                const auto all = m.GetMissionByPlotId(*plot);
                // The set is sorted, so its last element is the highest id, which the check for
                // plot 1 uses.
                std::set<int> ids;
                for (const auto& [id, mission] : all) ids.insert(id);
                treeMissions_[*plot] = ids;
                plotOrder_.push_back(*plot);
                const int n = static_cast<int>(ids.size());
                if (n < 10 || n > 20) Fault(where, std::to_string(n) + " missions; a plot has 10 to 20");
                // Both the count and the highest id are tested. Ten missions are few enough, but
                // an id of 13 among them would still run past the last step the plot has room for.
                if (*plot == 1 && (n > kMaxPlot1Missions || (!ids.empty() && *ids.rbegin() > kMaxPlot1Missions)))
                    Fault(where, "plot 1 has at most 12 missions, ids 1 to 12 (its analytics steps end at 36)");
                bool group = false, child = false;
                // Walk only ever turns the flags on, so they have to start false for each plot.
                Walk(*scene, group, child);
                if (!group) Fault(where, "no mission group (a member whose name holds \"Mission\")");
                if (!child) Fault(where, "no next stage (\"Child\")");
            }
            if (plotOrder_.empty()) Fault("mission tree", "no plot");
        } catch (const std::exception& e) {
            Fault("mission tree", std::string("does not load: ") + e.what());
            treeBroken_ = true;
        }
    }

    // Visits the whole subtree, so a group or stage counts at any depth. "Mission" may stand
    // anywhere in a name, while "Child" must be the entire name.
    static void Walk(const MissionMgr::MissionInfo& node, bool& group, bool& child) {
        for (const auto& [name, c] : node.dicChild) {
            if (name.find("Mission") != std::string::npos) group = true;
            if (name == "Child") child = true;
            Walk(*c, group, child);
        }
    }

    // ---- PlotItem: every row of a plot parses and lies in range; the rows
    // of each plot are exactly its tree's missions.
    void CheckItems() {
        ItemView item;
        SelectView select;
        // Mission ids found in the table by plot, compared with the tree once all rows are read.
        std::map<int, std::set<int>> rows;
        for (std::size_t r = 0; r < item.Rows(); ++r) {
            const std::string at = item.At(r);
            // Only a row with both ids empty is taken as unused. With just one of them empty it
            // goes on and fails the number check below.
            if (item(r, "PlotID").empty() && item(r, "MissionID").empty()) {
                if (!item.Blank(r)) Fault(at, "has cells but no PlotID and MissionID: a row of no mission is blank");
                continue;
            }
            if (item(r, "Index") != item.Key(r)) Fault(at, "Index " + Quote(item(r, "Index")) + " is not the row's key");
            const auto plot = Whole(item(r, "PlotID"));
            const auto id = Whole(item(r, "MissionID"));
            if (!plot || !id) {
                Fault(at, "PlotID " + Quote(item(r, "PlotID")) + " and MissionID " + Quote(item(r, "MissionID")) +
                              " must be whole numbers");
                continue;
            }
            // The row is still kept after this fault, so the later passes can check the rest of
            // it.
            if (*id < 1 || *id > MissionMgr::kMaxMissionId) Fault(at, "MissionID " + std::to_string(*id) + " is not 1 to 30");
            if (!rows[*plot].insert(*id).second)
                Fault(at, "plot " + std::to_string(*plot) + " mission " + std::to_string(*id) + " has a row already");
            Mission m{*plot, *id, item.Key(r), r, select.Find(item.Key(r)).value_or(0)};
            missions_.push_back(m);
            // Stores a position and not a pointer, because missions_ may move its elements while
            // it grows.
            byKey_[m.key] = missions_.size() - 1;

            // Text that is no number and a number out of bounds give the same fault. Negative
            // values end there too, since Whole takes no minus sign.
            auto range = [&](const char* column, int lo, int hi) -> std::optional<int> {
                const auto v = Whole(item(r, column));
                if (!v || *v < lo || *v > hi) {
                    Fault(at, std::string(column) + " " + Quote(item(r, column)) + " is not a whole number " +
                                  std::to_string(lo) + " to " + std::to_string(hi));
                    return std::nullopt;
                }
                return v;
            };
            range("MissionType", 0, 2);
            range("ClearupIcon", 0, 2);
            range("ClearupDir", 0, 5);
            range("Consume", 1, 99);
            range("TipX", 0, kPictureWidth);
            range("TipY", 0, kPictureHeight);
            const std::string& tool = item(r, "ToolType");
            if (tool != "0" && tool != "1") Fault(at, "ToolType " + Quote(tool) + " is neither 0 (broom) nor 1 (hammer)");
            // EffectPos may be left empty, ToolEffectPos may not: the last argument decides it.
            Points(at, "EffectPos", item(r, "EffectPos"), false);
            Points(at, "ToolEffectPos", item(r, "ToolEffectPos"), true);
            Languages(at, [&](const char* lang) { return item(r, lang); });
        }
        // With a broken tree the comparisons below would only repeat its fault for plot after
        // plot.
        if (treeBroken_) return;
        // rows[plot] makes an empty set for a plot without rows, which then differs from the tree
        // and is reported. The entry added this way is a plot of the tree, so the loop after this
        // one does not name it again.
        for (const auto& [plot, ids] : treeMissions_)
            if (rows[plot] != ids)
                Fault("PlotItem plot " + std::to_string(plot),
                      "rows for missions " + Join(rows[plot]) + " but the tree has " + Join(ids));
        for (const auto& [plot, ids] : rows)
            if (!treeMissions_.count(plot)) Fault("PlotItem plot " + std::to_string(plot), "rows for a plot the tree lacks");
    }

    // ---- reach: every tip and its tool lie wholly inside the room, and
    // none lies under the house page's controls as they stand at rest, on
    // the smallest screen the game supports (540 x 960, the canvas's
    // 1080 x 1920). The room drags sideways across its whole width there, but
    // not while a tool shows, so a tool past the room's edge is never reached.
    void CheckReach() {
        const auto read = [&](const std::filesystem::path& file) -> std::optional<nlohmann::json> {
            std::ifstream in(file);
            // The third argument turns exceptions off. A file that cannot be opened and one with
            // bad JSON both come back discarded and share one fault.
            auto j = nlohmann::json::parse(in, nullptr, false);
            if (j.is_discarded()) {
                Fault(file.string(), "does not parse");
                return std::nullopt;
            }
            return j;
        };
        const auto page = read(assets_ / "Resources/UI/Plot/PlotPage.json");
        const auto lobby = read(assets_ / "Scenes/LevelScene.json");
        // Both files are read before this test, so if both fail, both are named.
        if (!page || !lobby) return;
        const nlohmann::json* canvas = nullptr;
        if (auto objects = lobby->find("objects"); objects != lobby->end() && objects->is_array())
            for (const auto& o : *objects)
                if (o.value("name", "") == "LevelSceneCanvas") canvas = &o;
        const char* kTip = "View/Room/ContentImg/Tips/MissionTip";
        const nlohmann::json* tip = ChildAt(*page, kTip);
        const nlohmann::json* progress = ChildAt(*page, "PlotProgress");
        if (!canvas || !tip || !progress) {
            Fault("house page", "the lobby's canvas, the page's mission tip or its progress bar is missing");
            return;
        }
        // Passes null through, so it can be wrapped around ChildAt without a test between them.
        auto rectOf = [](const nlohmann::json* node) { return node ? ComponentOf(*node, "RectTransform") : nullptr; };
        // The picture fills the screen's height (plus the page's 0.005) and
        // stands 2 units above the page's centre; the page is the lobby's
        // middle band, between its top and bottom bars.
        constexpr float kReferenceHeight = 1920, kRaise = 2;
        // 1920 / 1024 + 0.005 = 1.88 canvas units for one picture unit. The picture is then about
        // 1444 wide against a screen of 1080, which is why the room has to be dragged.
        const float scale = kReferenceHeight / kPictureHeight + 0.005f;
        const auto band = rectOf(ChildAt(*canvas, "Pages"));
        // The mean of the band's lower and upper offsets is how far the page's centre stands above
        // the screen's: offsets of 200 and -100 give 50.
        const float pageCentre = (Pair(band, "offsetMin")[1] + Pair(band, "offsetMax")[1]) / 2;
        // A rectangle centred (cx, cy) of w x h in canvas units from the page's centre.
        auto fromPage = [&](float cx, float cy, float w, float h) {
            // Canvas y grows upwards and picture y downwards, hence the minus. A centre at (188,
            // 942) becomes x = 384 + 188 / 1.88 = 484 and y = 512 - (942 - 2) / 1.88 = 12. Sizes
            // are only divided by the scale.
            return Box::Around(kPictureWidth / 2.0f + cx / scale, kPictureHeight / 2.0f - (cy - kRaise) / scale, w / scale,
                               h / scale);
        };
        std::vector<std::pair<std::string, Box>> controls;
        // shift carries the parent's position for a control that is not a direct child of the
        // page. A control that is absent is reported and left out, and the others are still
        // tested.
        auto control = [&](const std::string& name, const nlohmann::json* node, std::array<float, 2> shift) {
            const auto* rt = rectOf(node);
            if (!rt) {
                Fault("house page", "no control " + name);
                return;
            }
            const auto at = Pair(rt, "anchoredPosition"), size = Pair(rt, "sizeDelta");
            controls.emplace_back(name, fromPage(at[0] + shift[0], at[1] + shift[1], size[0], size[1]));
        };
        for (const char* name : {"MapBT", "AlbumBT"}) control(name, ChildAt(*page, name), {0, 0});
        // The progress bar waits parked to the left, its bags showing.
        const auto* bar = ComponentOf(*progress, "PlotProgress");
        const auto barAt = Pair(rectOf(progress), "anchoredPosition");
        // Without the component the shift is 0 and the bar is tested where the template puts it.
        const float parked = bar ? bar->value("uimovelen", 0.0f) : 0.0f;
        for (const char* name : {"BarBack", "Bag1", "Bag2"})
            control(std::string("PlotProgress/") + name, ChildAt(*progress, name), {barAt[0] - parked, barAt[1]});
        // The lobby's bars span the screen, however far the room is dragged.
        for (const char* name : {"TopBar", "BottomBar"}) {
            const auto* rt = rectOf(ChildAt(*canvas, name));
            if (!rt) {
                Fault("LevelScene", std::string("no ") + name);
                continue;
            }
            const float h = Pair(rt, "sizeDelta")[1];
            const bool top = std::string(name) == "TopBar";
            const float edge = kReferenceHeight / 2 - pageCentre;
            // Edges are measured from the page's centre. With a centre 50 above the screen's, the
            // top edge is at 910 and the bottom at -1010, so bars 100 high are centred at 860 and
            // -960.
            Box b = fromPage(0, top ? edge - h / 2 : -kReferenceHeight / 2 - pageCentre + h / 2, 0, h);
            // The range across is made so wide that the test in x cannot fail for any tip or tool
            // in range. That is also why the width passed above is 0.
            b.x0 = -1e6f, b.x1 = 1e6f;
            controls.emplace_back(std::string("the lobby's ") + name, b);
        }
        // The size of the tip's button in its normal state, used for every mission's tip box.
        const auto button = Pair(rectOf(ChildAt(*tip, "NormalState")), "sizeDelta");
        std::array<std::array<float, 4>, 6> tools{};  // offset x, y and size of each direction's tool
        // The index is the ClearupDir value, 0 to 5, the range CheckItems accepts.
        for (std::size_t d = 0; d < tools.size(); ++d) {
            const std::string dir = "ClearupState/Dir" + std::to_string(d);
            const auto* icon = rectOf(ChildAt(*tip, dir + "/ClearupToolIcon"));
            if (!icon) {
                Fault("house page", std::string(kTip) + "/" + dir + " has no ClearupToolIcon");
                // Leaves the whole pass: without all six tools no mission's tip is compared with
                // the controls.
                return;
            }
            const auto panel = Pair(rectOf(ChildAt(*tip, dir)), "anchoredPosition");
            const auto state = Pair(rectOf(ChildAt(*tip, "ClearupState")), "anchoredPosition");
            const auto at = Pair(icon, "anchoredPosition"), size = Pair(icon, "sizeDelta");
            // The icon is nested in the direction's panel and that in the state object, so its
            // offset from the tip is the sum of the three positions.
            tools[d] = {state[0] + panel[0] + at[0], state[1] + panel[1] + at[1], size[0], size[1]};
        }
        ItemView item;
        for (const Mission& m : missions_) {
            const auto x = Whole(item(m.item, "TipX")), y = Whole(item(m.item, "TipY")), dir = Whole(item(m.item, "ClearupDir"));
            if (!x || !y || !dir || *dir < 0 || *dir > 5) continue;  // named by CheckItems
            const std::string at = "PlotItem " + m.key + " (plot " + std::to_string(m.plot) + " mission " + std::to_string(m.id) + ")";
            // The tool's y is subtracted because its offset points up while tips count down from
            // the top: a tip at y 500 with a tool 80 higher puts the tool's centre at 420.
            const auto& t = tools[static_cast<std::size_t>(*dir)];
            // The tool's panel sits in the tip's own frame: picture units, y up.
            const std::vector<std::pair<std::string, Box>> parts{
                {"its tip " + std::to_string(*x) + "*" + std::to_string(*y),
                 Box::Around(static_cast<float>(*x), static_cast<float>(*y), button[0], button[1])},
                {"its tool (direction " + std::to_string(*dir) + ")",
                 Box::Around(static_cast<float>(*x) + t[0], static_cast<float>(*y) - t[1], t[2], t[3])}};
            for (const auto& [what, box] : parts) {
                if (!box.InsideRoom()) Fault(at, what + " at " + box.Text() + " leaves the 768 x 1024 room");
                // Does not stop at the first hit, so a box that lies under two controls gives two
                // faults.
                for (const auto& [name, c] : controls)
                    if (box.Overlaps(c)) Fault(at, what + " at " + box.Text() + " lies under " + name + " at " + c.Text());
            }
        }
    }

    // A cell holds one or more points, as in "100*200|300*400". An entry with one number or three
    // is refused. No lower bound is tested because Whole never gives a negative number.
    void Points(const std::string& at, const char* column, const std::string& cell, bool required) {
        if (cell.empty()) {
            if (required) Fault(at, std::string(column) + " is empty");
            return;
        }
        for (const auto& entry : StringUtils::Split(cell, '|')) {
            const auto xy = StringUtils::Split(entry, '*');
            const auto x = xy.size() == 2 ? Whole(xy[0]) : std::nullopt;
            const auto y = xy.size() == 2 ? Whole(xy[1]) : std::nullopt;
            if (!x || !y || *x > kPictureWidth || *y > kPictureHeight)
                Fault(at, std::string(column) + " entry " + Quote(entry) + " is not x*y inside 768 x 1024");
        }
    }

    // Takes the cell lookup as a function, so tables with different view types share the check.
    // Each empty language is a fault of its own.
    template <class Get>
    void Languages(const std::string& at, Get get) {
        for (const char* lang : kLanguages)
            if (get(lang).empty()) Fault(at, std::string("no text in ") + lang);
    }

    // Gives "{1 2 3}", or "{}" for none. The string is longer than its brace only after the first
    // id, so no space comes before that one.
    static std::string Join(const std::set<int>& ids) {
        std::string s = "{";
        for (int id : ids) s += (s.size() > 1 ? " " : "") + std::to_string(id);
        return s + "}";
    }

    // ---- PlotSelect: prices, three designs with icons, links inside a plot.
    void CheckSelects() {
        ItemView item;
        SelectView select;
        for (std::size_t r = 0; r < select.Rows(); ++r) {
            const std::string at = select.At(r);
            // A row is in use when a mission has the same key. Past this test the key is known to
            // be in byKey_, so looking it up with [] adds nothing.
            const bool used = byKey_.count(select.Key(r)) > 0;
            if (!used) {
                if (!select.Blank(r)) Fault(at, "has cells but its PlotItem row is no mission: a row of no mission is blank");
                continue;
            }
            const Mission& m = missions_[byKey_[select.Key(r)]];
            if (select(r, "Index") != select.Key(r)) Fault(at, "Index " + Quote(select(r, "Index")) + " is not the row's key");
            if (select(r, "PlotID") != item(m.item, "PlotID"))
                Fault(at, "PlotID " + Quote(select(r, "PlotID")) + " differs from its PlotItem row's");
            // A gold price that does not parse would charge nothing.
            for (const char* conf : {"conf1", "conf2", "conf3"}) {
                const std::string& c = select(r, conf);
                // Applies to rows of either type. "b250" leaves 250, while "b" leaves nothing and
                // "b0" leaves 0, and both of those are faults.
                if (!c.empty() && c[0] == 'b') {
                    std::string digits = c;
                    digits.erase(std::remove(digits.begin(), digits.end(), 'b'), digits.end());
                    const auto gold = Whole(digits);
                    if (!gold || *gold < 1) Fault(at, std::string(conf) + " " + Quote(c) + " is no gold price: b and a whole number");
                }
            }
            const bool three = select(r, "Type") == "1";
            if (three) {
                // Kept for the link checks below, for CheckPrices and for its count of followers.
                threeDesign_.insert(m.key);
                const std::string& c1 = select(r, "conf1");
                if (!c1.empty() && c1 != "a") Fault(at, "conf1 " + Quote(c1) + ": the first design is free (a or empty)");
                // Tests for empty first, so the first character is read only when there is one.
                if (select(r, "conf2").empty() || select(r, "conf2")[0] != 'b')
                    Fault(at, "conf2 " + Quote(select(r, "conf2")) + ": the second design costs gold (b and a price)");
                if (select(r, "conf3") != "c") Fault(at, "conf3 " + Quote(select(r, "conf3")) + ": the third design is a video (c)");
                for (const char* show : {"NewShow1", "NewShow2", "NewShow3"})
                    if (select(r, show).empty()) Fault(at, std::string(show) + " is empty: a three-design mission shows each design");
                for (const char* icon : {"icon1", "icon2", "icon3"}) {
                    const std::string& name = select(r, icon);
                    if (name.empty() || !HasPicture(assets_, "Plot/Icons/" + name))
                        Fault(at, std::string(icon) + " " + Quote(name) + " has no picture under Plot/Icons/");
                }
            } else {
                for (const char* conf : {"conf1", "conf2", "conf3"})
                    if (!select(r, conf).empty()) Fault(at, std::string(conf) + " is set but the mission offers no designs (Type 1)");
            }
            const std::string& link = select(r, "Link");
            if (link.empty()) continue;
            // A mission with three designs may list several followers in Link. Any other mission
            // names the single one it follows.
            const auto keys = StringUtils::Split(link, '*');
            if (!three && keys.size() != 1) Fault(at, "Link " + Quote(link) + ": a mission follows exactly one other");
            for (const auto& k : keys) {
                auto it = byKey_.find(k);
                if (it == byKey_.end() || missions_[it->second].plot != m.plot)
                    Fault(at, "Link names " + Quote(k) + ", which is no mission of plot " + std::to_string(m.plot));
                else
                    links_.emplace_back(m.key, k);
            }
        }
        // A follower follows a three-design mission, and that one lists it.
        std::set<std::pair<std::string, std::string>> all(links_.begin(), links_.end());
        // Runs after all rows are read, since a link may name a row further down. A link has to
        // exist in both directions: if A3 offers designs and lists A5, then A5 must name A3. The
        // fault is put on the row that lacks its half.
        for (const auto& [from, to] : links_) {
            const bool fromThree = threeDesign_.count(from) > 0;
            if (!fromThree && !threeDesign_.count(to))
                Fault("PlotSelect " + from, "follows " + to + ", which offers no designs to follow");
            if (fromThree && !all.count({to, from})) Fault("PlotSelect " + to, "is listed by " + from + " but does not follow it");
            if (!fromThree && threeDesign_.count(to) && !all.count({to, from}))
                Fault("PlotSelect " + to, "does not list its follower " + from + " in Link");
        }
    }

    // ---- talks: every id is a row that marks one speaker, fits the panel's
    // slots and shows known portraits; texts in ten languages with the dog's
    // placeholder the same in every language.
    void CheckTalks() {
        ItemView item;
        TalkView talk;
        ExprView expr;
        // First the talks that missions play are collected, then each row is checked by whether it
        // is among them.
        std::set<std::string> used;
        for (const Mission& m : missions_)
            for (const char* column : {"Old", "New"}) {
                const std::string& ids = item(m.item, column);
                if (ids.empty()) continue;
                for (const auto& id : StringUtils::Split(ids, '*')) {
                    // A blank row counts as no row, so a mission cannot name a talk that has been
                    // emptied.
                    const auto r = talk.Find(id);
                    if (!r || talk.Blank(*r)) {
                        Fault(item.At(m.item), std::string(column) + " names talk " + Quote(id) + ", which is no PlotTalk row");
                        continue;
                    }
                    used.insert(id);
                }
            }
        for (std::size_t r = 0; r < talk.Rows(); ++r) {
            const std::string at = talk.At(r);
            if (!used.count(talk.Key(r))) {
                if (!talk.Blank(r)) Fault(at, "no mission plays it: a talk row of no mission is blank");
                continue;
            }
            if (talk(r, "TalkID") != talk.Key(r)) Fault(at, "TalkID " + Quote(talk(r, "TalkID")) + " is not the row's key");
            // Counted over both sides together: one speaker on the left and one on the right make
            // two, which is a fault.
            int speakers = 0;
            for (const char* side : {"Left", "Right"}) {
                const auto names = StringUtils::Split(talk(r, side), '|');
                std::set<std::string> seen;
                // k is the slot. An empty name shows nobody but still takes up its position, so
                // the names after it keep theirs.
                for (std::size_t k = 0; k < names.size(); ++k) {
                    std::string name = names[k];
                    if (name.empty()) continue;
                    if (name.find('@') != std::string::npos) {
                        ++speakers;
                        // The mark is removed before the tests that follow, so "@D1" looks up D1,
                        // and "@D1" next to "D1" counts as the same portrait twice.
                        name.erase(std::remove(name.begin(), name.end(), '@'), name.end());
                    }
                    // k counts from 0 and the message from 1.
                    if (static_cast<int>(k) >= kTalkSlotsPerSide)
                        Fault(at, std::string(side) + " " + Quote(talk(r, side)) + " fills slot " + std::to_string(k + 1) +
                                      "; the talk panel has " + std::to_string(kTalkSlotsPerSide) + " a side");
                    if (!seen.insert(name).second) Fault(at, std::string(side) + " shows " + name + " twice");
                    const auto e = expr.Find(name);
                    if (!e || expr(*e, "Path").empty())
                        Fault(at, std::string(side) + " shows " + Quote(name) + ", which is no PlotExpression row with a picture");
                }
            }
            if (speakers != 1)
                Fault(at, "marks " + std::to_string(speakers) + " speakers with '@'; a line has exactly one");
            Languages(at, [&](const char* lang) { return talk(r, lang); });
            // Counts marks of four underscores and jumps past each one found, so five in a row
            // count once and eight count twice.
            const auto dogs = [&](const char* lang) {
                const std::string& t = talk(r, lang);
                int n = 0;
                for (auto p = t.find("____"); p != std::string::npos; p = t.find("____", p + 4)) ++n;
                return n;
            };
            for (const char* lang : kLanguages)
                if (dogs(lang) != dogs("EN"))
                    Fault(at, std::string(lang) + " names the dog (____) " + std::to_string(dogs(lang)) + " times, EN " +
                                  std::to_string(dogs("EN")));
            // Counts lines, not marks. If it is still 0 after all rows, the placeholder is used
            // nowhere, which is reported once for the table.
            if (dogs("EN") > 0) ++dogTalks_;
        }
        if (dogTalks_ == 0) Fault("PlotTalk", "no line names the dog with \"____\"");
    }

    // ---- portraits: all rows with a picture and a name; the dog's rows
    // carry the dog's default name, so its name plate shows the stored name.
    void CheckExpressions() {
        ExprView expr;
        // No row is skipped as blank here, unlike in the other tables: each must have a picture
        // and its names.
        for (std::size_t r = 0; r < expr.Rows(); ++r) {
            const std::string at = expr.At(r);
            if (expr(r, "ExpressionID") != expr.Key(r)) Fault(at, "ExpressionID " + Quote(expr(r, "ExpressionID")) + " is not the row's key");
            const std::string& path = expr(r, "Path");
            if (path.empty() || !HasPicture(assets_, path)) Fault(at, "Path " + Quote(path) + " has no picture");
            Languages(at, [&](const char* lang) { return expr(r, lang); });
        }
        // D1 is the reference. If it or one of the other two has no row, that comparison is
        // skipped.
        const auto d1 = expr.Find("D1");
        for (const char* dog : {"D2", "D3"}) {
            const auto d = expr.Find(dog);
            if (!d || !d1) continue;
            for (const char* lang : kLanguages)
                if (expr(*d, lang) != expr(*d1, lang))
                    Fault(expr.At(*d), std::string(lang) + " name differs from the dog's (D1)");
        }
    }

    // ---- plots: names, rewards, the map count and the story map's levels.
    void CheckPlots() {
        ListView list;
        RewardView reward;
        std::set<int> listed;
        for (std::size_t r = 0; r < list.Rows(); ++r) {
            const std::string at = list.At(r);
            if (list(r, "PlotID").empty()) {
                if (!list.Blank(r)) Fault(at, "has cells but no PlotID: a plot that does not ship is blank");
                continue;
            }
            const auto plot = Whole(list(r, "PlotID"));
            // The row for plot 3 has to be A3. A row that fails this is not listed, so it also
            // shows up as a difference from the tree below.
            if (!plot || "A" + std::to_string(*plot) != list.Key(r)) {
                Fault(at, "PlotID " + Quote(list(r, "PlotID")) + " does not match the row (A + plot)");
                continue;
            }
            listed.insert(*plot);
            Languages(at, [&](const char* lang) { return list(r, lang); });
            if (list(r, "PrefabPath").empty()) Fault(at, "PrefabPath is empty");
            prefabs_[*plot] = list(r, "PrefabPath");
        }
        // Compared as sets, so the order of the rows does not matter. The order of the plots is
        // CheckTree's concern.
        const std::set<int> tree(plotOrder_.begin(), plotOrder_.end());
        if (!treeBroken_ && listed != tree) Fault("PlotList", "plots " + Join(listed) + " but the tree has " + Join(tree));
        // The count has to be one more than the listed plots: 18 for 17 plots.
        if (UserData::GetMapCount() != static_cast<int>(listed.size()) + 1)
            Fault("PlotList", "UserData::GetMapCount is " + std::to_string(UserData::GetMapCount()) + " for " +
                                  std::to_string(listed.size()) + " plots");
        // Only a shortfall is a fault. With 17 plots the map reaches level 1000, and the highest
        // level may be anything up to that.
        if (!listed.empty() && LastLevelOfPlot(*listed.rbegin()) < UserData::Instance().GetMaxLevel())
            Fault("PlotList", "the story map's plots end at level " + std::to_string(LastLevelOfPlot(*listed.rbegin())) +
                                  ", the levels at " + std::to_string(UserData::Instance().GetMaxLevel()));

        const std::set<int> known = {0, 1, 2, 3, 4, 5, 6, 7, 9};
        for (std::size_t r = 0; r < reward.Rows(); ++r) {
            const std::string key = reward.Key(r);
            // Drops the key's leading letter, so "A3" gives plot 3.
            const auto plot = Whole(key.substr(1));
            if (!plot || !listed.count(*plot)) {
                if (!reward.Blank(r)) Fault(reward.At(r), "has cells but plot " + key.substr(1) + " does not ship");
                continue;
            }
            int rewards = 0;
            for (const auto& [id, count] : {std::pair{"Reward1", "Number1"}, std::pair{"Reward2", "Number2"}}) {
                // Both cells empty means this reward is not used. If only one is filled, the empty
                // one fails its own number test.
                if (reward(r, id).empty() && reward(r, count).empty()) continue;
                ++rewards;
                const auto i = Whole(reward(r, id));
                const auto n = Whole(reward(r, count));
                if (!i || !known.count(*i)) Fault(reward.At(r), std::string(id) + " " + Quote(reward(r, id)) + " is no reward id");
                if (!n || *n < 1) Fault(reward.At(r), std::string(count) + " " + Quote(reward(r, count)) + " is no count above 0");
            }
            if (rewards == 0) Fault(reward.At(r), "the bag of plot " + std::to_string(*plot) + " pays nothing");
        }

        // Bag 1 (60 %) is paid on its own only if some pass lands on 60 %
        // to below 100 %: with n missions, (n - 1) / n must reach 0.6.
        for (const auto& [plot, ids] : treeMissions_) {
            // The last pass makes 100 %, so (n - 1) / n is the highest share before it. Three
            // missions reach 2 / 3, about 67 %, but two only 50 %.
            const auto n = static_cast<float>(ids.size());
            if (ids.size() < 3 || (n - 1) / n < 0.6f)
                Fault("mission tree plot " + std::to_string(plot), "too few missions for the 60 % bag to open on its own");
        }
        // Picture of each plot for the album and the story map.
        for (int plot : listed)
            for (const std::string suffix : {"", "_new"}) {
                // The story map shows the "_new" picture on an unlocked card and the plain one on
                // the current and later cards, so each plot needs both.
                const std::string path = "GameScene/BG/pic" + std::to_string(plot) + suffix;
                if (!HasPicture(assets_, path)) Fault("plot " + std::to_string(plot), "no picture " + path);
            }
    }

    // ---- rooms: each plot's template loads (plot 1 a resource, the others
    // from the pack), builds, and holds every object its designs name.
    void CheckRooms() {
        SelectView select;
        // Rooms are UI objects: build them as the house page does.
        if (!engine::ComponentRegistry::Find("Image")) engine::RegisterPresentationComponents();
        std::shared_ptr<engine::Bundle> pack;
        const auto packFile = assets_ / "StreamingAssets" / kPackName;
        try {
            // If this throws, pack stays null. Plot 1 is still checked, and the other rooms are
            // then reported as not in the pack.
            pack = engine::Bundle::FromFile(packFile);
        } catch (const std::exception& e) {
            Fault("pack " + packFile.string(), std::string("does not load (build the plot_pack target): ") + e.what());
        }
        for (const auto& [plot, path] : prefabs_) {
            const std::string where = "PlotList A" + std::to_string(plot) + " room " + Quote(path);
            std::shared_ptr<const engine::Prefab> prefab;
            try {
                // A load that throws leaves prefab null, so the room is then skipped by the test
                // below.
                prefab = plot == 1 ? engine::Resources::LoadPrefab(path) : pack ? pack->LoadPrefab(path) : nullptr;
            } catch (const std::exception& e) {
                Fault(where, e.what());
            }
            if (!prefab) {
                Fault(where, plot == 1 ? "is no resource" : "is not in the pack");
                continue;
            }
            try {
                // Built only to see whether it can be. The copy goes at once, and the checks that
                // follow read the template's data.
                engine::GameObject* copy = engine::Instantiate(prefab);
                engine::DestroyImmediate(copy);
            } catch (const std::exception& e) {
                Fault(where, std::string("does not build: ") + e.what());
                continue;
            }
            const auto& root = prefab->root;
            const auto size = root.contains("components") ? FindSize(root["components"]) : std::nullopt;
            if (!size || (*size)[0] != kPictureWidth || (*size)[1] != kPictureHeight)
                Fault(where, "the room is not 768 x 1024");
            // Only the room's direct children are counted, since those are the objects a design
            // can name.
            std::map<std::string, int> count;
            std::map<std::string, bool> active;
            for (const auto& child : root.value("children", nlohmann::json::array())) {
                const std::string name = child.value("name", std::string());
                ++count[name];
                // A child without the field counts as active, so an object that a mission reveals
                // must say false outright.
                active[name] = child.value("active", true);
                for (const auto& comp : child.value("components", nlohmann::json::array()))
                    if (comp.value("type", std::string()) == "Image") {
                        const std::string sprite = comp.value("sprite", std::string());
                        if (sprite.empty() || !HasPicture(assets_, sprite))
                            Fault(where + " object " + name, "picture " + Quote(sprite) + " has no style rule or PNG");
                    }
            }
            for (const auto& [name, n] : count)
                if (n > 1) Fault(where + " object " + name, "comes " + std::to_string(n) + " times; names are unique in a room");
            for (const Mission& m : missions_) {
                if (m.plot != plot) continue;
                for (const char* column : {"NewShow1", "NewShow2", "NewShow3", "NewHide"}) {
                    const std::string& cell = select(m.select, column);
                    if (cell.empty()) continue;
                    const bool hide = std::string(column) == "NewHide";
                    for (const auto& name : StringUtils::Split(cell, '*')) {
                        // Shown objects may carry "_new"; hidden ones are looked up as written.
                        const std::string found = count.count(name) ? name : (!hide && count.count(name + "_new")) ? name + "_new" : "";
                        // The exact name wins, and the one with "_new" is tried only for shown
                        // objects: "sofa" finds "sofa_new" when the room has no "sofa".
                        if (found.empty())
                            Fault(select.At(m.select), std::string(column) + " names " + Quote(name) + ", which room " +
                                                           Quote(path) + " has not as a direct child");
                        else if (!hide && active[found])
                            Fault(select.At(m.select), std::string(column) + " shows " + Quote(found) +
                                                           ", which the room shows before any mission (it must start inactive)");
                    }
                }
            }
        }
    }

    // Takes the first RectTransform that has a size. Fractions are cut off, so 768.4 would pass as
    // 768.
    static std::optional<std::array<int, 2>> FindSize(const nlohmann::json& components) {
        for (const auto& c : components)
            if (c.value("type", std::string()) == "RectTransform" && c.contains("sizeDelta"))
                return std::array<int, 2>{c["sizeDelta"][0].get<int>(), c["sizeDelta"][1].get<int>()};
        return std::nullopt;
    }

    // ---- each plot: tickets of its levels, a three-design mission with a
    // follower, all three mission types and both tools.
    void CheckPrices() {
        ItemView item;
        std::map<int, int> sum;
        std::map<int, std::set<std::string>> types, tools;
        std::map<int, int> three, followers;
        for (const Mission& m : missions_) {
            // A price that does not parse adds 0 here. CheckItems has already named it.
            sum[m.plot] += Whole(item(m.item, "Consume")).value_or(0);
            types[m.plot].insert(item(m.item, "MissionType"));
            tools[m.plot].insert(item(m.item, "ToolType"));
            if (threeDesign_.count(m.key)) ++three[m.plot];
        }
        // A link from a mission without designs is a follower's link, and it counts for the
        // follower's own plot.
        for (const auto& [from, to] : links_)
            if (!threeDesign_.count(from)) ++followers[missions_[byKey_[from]].plot];
        for (int plot : plotOrder_) {
            const std::string where = "plot " + std::to_string(plot);
            // One ticket a win; a new player starts with the tickets of the first scene.
            const int tickets = LastLevelOfPlot(plot) - FirstLevelOfPlot(plot) + 1 + (plot == 1 ? MainScene::kNewPlayerTickets : 0);
            // Two tickets either way are allowed. Plot 2 has levels 21 to 40, so 20 tickets, and
            // its prices may add up to 18 to 22.
            if (std::abs(sum[plot] - tickets) > 2)
                Fault(where, "prices add up to " + std::to_string(sum[plot]) + " tickets, its levels give " + std::to_string(tickets));
            // Compares whole sets, so a value outside the expected ones is a fault too. A plot
            // with no missions has an empty set and fails as well.
            if (types[plot] != std::set<std::string>{"0", "1", "2"}) Fault(where, "lacks a clear-up, repair or add mission");
            if (tools[plot] != std::set<std::string>{"0", "1"}) Fault(where, "lacks the broom or the hammer (ToolType 0 and 1)");
            if (three[plot] == 0) Fault(where, "no mission offers three designs (PlotSelect Type 1)");
            if (followers[plot] == 0) Fault(where, "no mission follows a three-design mission through Link");
        }
    }

    // ---- the opening and the tutorial's top-up: a new player holds 2
    // tickets, and while the story tutorial's drag is shown for the first two
    // times a drop one ticket short adds that ticket. So each of the first two
    // missions, whichever the player picks, costs at most the tickets then
    // held plus one.
    void CheckFirstDecorations() {
        // The steps below assume a tree that loaded and begins with plot 1. If it does not, the
        // pass ends before it touches the record.
        if (treeBroken_ || plotOrder_.empty() || plotOrder_.front() != 1) return;
        ItemView item;
        TalkView talk;
        auto& m = MissionMgr::Instance();
        // Puts the game in a new player's state. The record is emptied first, so that the
        // manager's reset does not start from old progress.
        RecordManager::CleanRecord(PlotData::Table);
        m.Reset();
        const auto first = m.GetCurMission();
        if (m.GetCurPoltID() != 1 || first.empty() || first.front().first != 1 || TableSnap::GetTableIndex(1, 1) != "A1")
            Fault("PlotItem A1", "is not plot 1's first mission offered to a new player");
        if (const auto a1 = item.Find("A1")) {
            const auto lines = StringUtils::Split(item(*a1, "Old"), '*');
            // An empty cell is tested separately, so it is reported as 0 lines whatever a split of
            // it would give.
            if (item(*a1, "Old").empty() || lines.size() < 8)
                Fault("PlotItem A1", "the opening talk has " + std::to_string(item(*a1, "Old").empty() ? 0 : lines.size()) +
                                         " lines; it removes the opening picture after the eighth");
            else if (const auto r = talk.Find(lines.front())) {
                bool a1Left = false;
                for (auto name : StringUtils::Split(talk(*r, "Left"), '|')) {
                    // Strips the speaker mark, so A1 is found whether or not it speaks. The
                    // comparison is with the whole name, and "A10" would not do.
                    name.erase(std::remove(name.begin(), name.end(), '@'), name.end());
                    a1Left = a1Left || name == "A1";
                }
                if (!a1Left) Fault("PlotTalk " + lines.front(), "the opening's first line does not show portrait A1 on the left");
            }
        }
        const int start = MainScene::kNewPlayerTickets;
        // Gives 0 for a mission without a row or with a price that does not parse, so neither is
        // reported again here.
        auto price = [&](int id) {
            const auto key = TableSnap::GetTableIndex(1, id);
            const auto r = item.Find(key);
            return r ? Whole(item(*r, "Consume")).value_or(0) : 0;
        };
        // Tries each mission that is open at the start as the player's pick, because any of them
        // may come first.
        for (const auto& [id1, name1] : first) {
            const int p1 = price(id1);
            if (p1 > start + 1) {
                Fault("PlotItem " + TableSnap::GetTableIndex(1, id1), "the first decoration costs " + std::to_string(p1) + " tickets; a new player holds " +
                                                           std::to_string(start) + " and the tutorial adds at most 1");
                continue;
            }
            // The extra ticket is added only when the player is short. From 2 tickets, a price of
            // 3 leaves 2 + 1 - 3 = 0 and a price of 1 leaves 1, so the second decoration may then
            // cost up to 1 or 2.
            const int left = start + (start < p1 ? 1 : 0) - p1;
            // Empties the record in each round, so just this one mission counts as passed. The
            // pass is saved before the reset, and the manager then offers what comes after it.
            RecordManager::CleanRecord(PlotData::Table);
            PlotData::SaveMissionPass(1, id1, 1, false);
            m.Reset();
            for (const auto& [id2, name2] : m.GetCurMission()) {
                const int p2 = price(id2);
                // The limit holds for plot 1 only, so nothing is reported if that one pass has led
                // out of it.
                if (m.GetCurPoltID() == 1 && p2 > left + 1)
                    Fault("PlotItem " + TableSnap::GetTableIndex(1, id2),
                          "the second decoration costs " + std::to_string(p2) + " tickets; after mission " + std::to_string(id1) +
                              " the player holds " + std::to_string(left) + " and the tutorial adds at most 1");
            }
        }
        // Leaves an empty record and not what was there before. A caller with progress in it has
        // to keep a copy.
        RecordManager::CleanRecord(PlotData::Table);
        m.Reset();
    }

    std::filesystem::path assets_;
    std::vector<std::string> faults_;
    // Set when the tree did not load or a plot's name could not be read. Comparisons with the tree
    // are then skipped.
    bool treeBroken_ = false;
    // Plots in the tree's own order, while treeMissions_ is sorted by plot.
    std::vector<int> plotOrder_;
    std::map<int, std::set<int>> treeMissions_;
    std::vector<Mission> missions_;
    // Row key to position in missions_. It doubles as the test for whether a key belongs to a
    // mission.
    std::map<std::string, std::size_t> byKey_;
    std::set<std::string> threeDesign_;
    std::vector<std::pair<std::string, std::string>> links_;  // (row, linked row)
    // Filled from PlotList rows whose key and plot agree, so CheckRooms looks at no other rooms.
    std::map<int, std::string> prefabs_;
    int dogTalks_ = 0;
};

}  // namespace

// An empty result means no fault was found. The assets folder is the one that holds Resources,
// Scenes and StreamingAssets.
std::vector<std::string> CheckStory(const std::filesystem::path& assetsDir) {
    std::string indexFault;
    try {
        // Comes before the Checker because its last pass asks TableSnap for row keys. A failure is
        // kept as text, and the other checks still run.
        TableSnap::Init();
    } catch (const std::exception& e) {
        indexFault = std::string("PlotItem: ") + e.what();
    }
    auto faults = Checker(assetsDir).Run();
    // Goes to the front, since a broken index can be the cause of faults listed after it.
    if (!indexFault.empty()) faults.insert(faults.begin(), indexFault);
    return faults;
}

}  // namespace storycheck
