#pragma once
// Test double of the cloud copy: records every upload with the values the real
// uploader would send, read at the moment of the call. Install() registers it
// for the current runtime.
#include <memory>
#include <string>
#include <vector>

#include "data/CloudCopy.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"

struct RecordingCloudCopy : CloudCopyServices {
    // "UpUserGold gold=5", "UpUserLevel level=3 ticket=999", ...
    std::vector<std::string> calls;

    static std::shared_ptr<RecordingCloudCopy> Install() {
        auto made = std::make_shared<RecordingCloudCopy>();
        PlayerStateServices::SetCloudCopy(made);
        return made;
    }

    void UpUserGold() override { calls.push_back("UpUserGold gold=" + N(U().GetUserGold())); }
    void UpUserLevel() override {
        calls.push_back("UpUserLevel level=" + N(U().GetUserLevel()) + " ticket=" + N(U().GetUserTicket()));
    }
    void UpUserStageLevel() override { calls.push_back("UpUserStageLevel stageLevel=" + N(U().GetUserStageLevel())); }
    void UpUserProp() override {
        std::string s = "UpUserProp";
        for (int id : {1, 2, 3, 4, 5, 6, 9}) s += " prop" + N(id) + "=" + N(U().GetUserPropByID(id));
        calls.push_back(s);
    }
    void UpUserNextStarBox() override { calls.push_back("UpUserNextStarBox nextStarBox=" + N(U().GetUserStarBox())); }
    void UpUserNextLevelBox() override {
        calls.push_back("UpUserNextLevelBox nextLevelBox=" + N(U().GetNexMagicBoxLevel()));
    }
    void UpUserNextXinshibaoxiang() override { calls.push_back("UpUserNextXinshibaoxiang"); }
    void UpUserPlotInfo() override { calls.push_back("UpUserPlotInfo"); }
    void UpUserDifficultLevel() override {
        calls.push_back("UpUserDifficultLevel difficultLevel=" + N(UserDataDifficult::Instance().GetUserLevel()));
    }

private:
    static UserData& U() { return UserData::Instance(); }
    static std::string N(long long v) { return std::to_string(v); }
};
