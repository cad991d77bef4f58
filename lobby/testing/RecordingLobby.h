/*
 * Stands in for three lobby interfaces so a test can check what the lobby asked for. Calls become
 * plain text lines in public vectors, which the test reads directly; nothing clears them, so a
 * reused double keeps its earlier entries.
 */
#pragma once
// Doubles of the lobby's seams for tests: the windows it asks for, its
// analytics lines and a lobby tutorial that can be switched on, each keeping
// what it was asked in order.
#include <string>
#include <vector>

#include "lobby/LobbyServices.h"

class RecordingLobbyWindows : public LobbyWindows {
public:
    std::vector<std::string> opened;
    void Open(const std::string& windowName) override { opened.push_back(windowName); }
    // Chests share the list with Open, so the order between both kinds of window stays visible;
    // chest type 2 is noted as "TreasureChestWindow 2".
    void OpenTreasureChest(std::int32_t chestType) override {
        opened.push_back("TreasureChestWindow " + std::to_string(chestType));
    }
};

class RecordingLobbyAnalytics : public LobbyAnalytics {
public:
    std::vector<std::string> lines;
    void EventLog(const std::string& type, const std::string& state) override {
        lines.push_back("EventLog " + type + " " + state);
    }
    void TrackUserAdd(const std::string& text) override { lines.push_back("UserAdd " + text); }
    void TrackUserSet(const std::string& text) override { lines.push_back("UserSet " + text); }
    void TeamLog(const std::string& type) override { lines.push_back("TeamLog " + type); }
    void RankLog(const std::string& type) override { lines.push_back("RankLog " + type); }
    // Fields are joined by single spaces, with isAdd written as a word: event "resget", source
    // "shop", item 3, count 1, true and kind "gift" give "PropLog resget shop 3 1 add gift".
    void PropLog(const std::string& event, const std::string& source, std::int32_t item, std::int32_t count,
                 bool isAdd, const std::string& kind) override {
        lines.push_back("PropLog " + event + " " + source + " " + std::to_string(item) + " " + std::to_string(count) +
                        " " + (isAdd ? "add" : "use") + " " + kind);
    }
};

class RecordingLobbyGuide : public LobbyGuide {
public:
    // The test sets both switches independently; reading them through the interface leaves no
    // entry in calls, and no recorded call changes them.
    bool guiding = false;
    bool onPlayButton = false;
    std::vector<std::string> calls;
    bool IsGuiding() override { return guiding; }
    bool GuidesPlayButton() override { return onPlayButton; }
    void GuidClick() override { calls.push_back("GuidClick"); }
    void EnableTopButtons() override { calls.push_back("EnableTopButtons"); }
    void ClickPlotGuid31() override { calls.push_back("ClickPlotGuid31"); }
};
