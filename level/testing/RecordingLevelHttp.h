#pragma once
// A double of the level's HTTP seam: records every address asked and answers
// each with the status and body the test set (0 is a failed request).
// InstallRecordingLevelHttp registers one for the current runtime.
#include <memory>
#include <string>
#include <vector>

#include "level/LevelServices.h"

struct RecordingLevelHttp : LevelHttp {
    std::vector<std::string> asked;
    int status = 200;
    std::string body;
    void Get(const std::string& url, std::function<void(int, const std::string&)> done) override {
        asked.push_back(url);
        if (done) done(status, body);
    }
};

inline std::shared_ptr<RecordingLevelHttp> InstallRecordingLevelHttp() {
    auto h = std::make_shared<RecordingLevelHttp>();
    LevelServices::SetHttp(h);
    return h;
}
