#pragma once
// Test doubles of the content-pack delivery and of the social side.
//
// ScriptedDelivery hands out one ScriptedPackRequest per attempt, which the
// test moves between frames (status, progress, done, error, bundle); by
// default a request is done at once with an empty bundle. The cellular-data
// question is answered with `cellular` when set, else held until the test
// calls AnswerCellular. Every call is noted.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Bundle.h"
#include "framework/ApplicationManager.h"
#include "lobby/LobbyServices.h"

struct ScriptedPackRequest : PackRequest {
    bool done = true;
    PackStatus status = PackStatus::Available;
    float progress = 1;
    std::string error;
    std::shared_ptr<AssetBundle> bundle = EmptyBundle();

    static std::shared_ptr<AssetBundle> EmptyBundle() {
        return std::make_shared<AssetBundle>(
            AssetBundle{"plotasset", "plotasset", engine::Bundle::FromBytes(engine::Bundle::Pack({}), "plotasset")});
    }
    void Fail(const std::string& why) {
        done = true;
        status = PackStatus::Failed;
        error = why;
        bundle = nullptr;
    }
    bool IsDone() const override { return done; }
    PackStatus Status() const override { return status; }
    float DownloadProgress() const override { return progress; }
    std::string Error() const override { return error; }
    std::shared_ptr<AssetBundle> Bundle() const override { return done && error.empty() ? bundle : nullptr; }
};

struct ScriptedDelivery : PackDelivery {
    // Makes the request of attempt n (from 1); default: done at once, a bundle.
    std::function<std::shared_ptr<ScriptedPackRequest>(int attempt)> make;
    std::vector<std::shared_ptr<ScriptedPackRequest>> requests;
    std::vector<std::string> calls;
    std::optional<CellularAnswer> cellular;
    std::function<void(const CellularAnswer&)> pendingCellular;

    std::shared_ptr<PackRequest> RetrieveAssetBundle(const std::string& pack) override {
        calls.push_back("Retrieve " + pack);
        auto r = make ? make(static_cast<int>(requests.size()) + 1) : std::make_shared<ScriptedPackRequest>();
        requests.push_back(r);
        return r;
    }
    void ShowCellularDataConfirmation(std::function<void(const CellularAnswer&)> done) override {
        calls.push_back("Cellular");
        if (cellular) done(*cellular);
        else pendingCellular = std::move(done);
    }
    void AnswerCellular(const CellularAnswer& a) {
        if (auto done = std::exchange(pendingCellular, nullptr)) done(a);
    }
    void RemoveAssetPack(const std::string& pack) override { calls.push_back("Remove " + pack); }
    int Retrieves() const {
        int n = 0;
        for (const auto& c : calls) n += c.starts_with("Retrieve");
        return n;
    }
};

struct RecordingSocial : LobbySocial {
    bool loggedIn = false;
    std::optional<CloudSaveRecord> record;
    std::vector<std::string> calls;
    bool IsLoggedIn() override { return loggedIn; }
    void WaitLoadCloudConfig() override { calls.push_back("WaitLoadCloudConfig"); }
    std::optional<CloudSaveRecord> ServerRecord() override { return record; }
    void GetServerData() override { calls.push_back("GetServerData"); }
    void GetLoaclData() override { calls.push_back("GetLoaclData"); }
};

// The story as the lobby sees it: scene 1's mission ids, and a note of every
// time the record table "Plot" was reported replaced.
struct ScriptedStory : LobbyStory {
    std::vector<std::int32_t> plotOne;
    int replaced = 0;
    std::vector<std::int32_t> MissionsOfPlot(std::int32_t plotId) override {
        return plotId == 1 ? plotOne : std::vector<std::int32_t>{};
    }
    void PlotTableReplaced() override { ++replaced; }
};
