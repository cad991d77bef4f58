#pragma once
// A settings bridge for tests: codes are answered from a script (or left
// unanswered until the test delivers), every call is recorded, and the
// ledger is a record table written in the credit's own write group.
#include <map>
#include <string>
#include <vector>

#include "framework/RecordManager.h"
#include "lobby/GiftCodes.h"
#include "lobby/SettingsBridge.h"

class RecordingSettingsBridge : public SettingsBridge {
public:
    static constexpr const char* LedgerTable = "TestGiftLedger";
    std::map<std::string, std::string> answers;  // code -> answer given at once
    std::vector<std::string> calls;
    std::vector<std::string> urls;

    void ActivityGameCode(const std::string& code) override {
        calls.push_back("ActivityGameCode " + code);
        if (auto it = answers.find(code); it != answers.end()) GiftCodes::Answer(it->second);
    }
    void CreditShopRow(const std::string& code, const std::string& row) override {
        calls.push_back("CreditShopRow " + code + " " + row);
    }
    bool CreditOnce(const std::string& code, const std::string& answer, const std::function<void()>& credit) override {
        if (RecordManager::GetBoolRecord(LedgerTable, code, false)) return false;
        RecordManager::WriteGroup([&] {
            credit();
            RecordManager::SaveRecord(LedgerTable, code, true);
        });
        calls.push_back("CreditOnce " + code + " " + answer);
        return true;
    }
    void NativeRateUs() override { calls.push_back("NativeRateUs"); }
    void OpenURL(const std::string& url) override { urls.push_back(url); }
    void SendSupportProfile() override { calls.push_back("SendSupportProfile"); }
    void ShowFAQs(int level) override { calls.push_back("ShowFAQs " + std::to_string(level)); }
    void PropLog(const std::string& source, int prop, int count, const std::string& type) override {
        calls.push_back("PropLog " + source + " " + std::to_string(prop) + " " + std::to_string(count) + " " + type);
    }
    void EventLog(const std::string& type, const std::string& state) override {
        calls.push_back("EventLog " + type + " " + state);
    }
};
