/*
 * Keeps credited purchases as JSON text in a RecordManager table and turns them back into credit
 * records. Has only asks whether some text lies under a key, while Find must also parse it, so an
 * entry that Has accepts can still give nothing from Find.
 */
#include "shop/PurchaseLedger.h"

#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "framework/RecordManager.h"

bool PurchaseLedger::Has(const std::string& key) {
    return !key.empty() && !RecordManager::GetStringRecord(c_table, key, "").empty();
}

void PurchaseLedger::Mark(const std::string& key, const CreditRecord& credit) {
    nlohmann::ordered_json j;
    // Stored by name and looked up by name in Find; origin goes in as a number, so ShopType values
    // must keep theirs.
    j["row"] = std::string(data::DataConfigGameShop::KeyName(credit.row));
    j["productId"] = credit.productId;
    j["origin"] = static_cast<std::int32_t>(credit.origin);
    j["gift"] = credit.gift;
    j["gold"] = credit.gold;
    j["piggyGold"] = credit.piggyGold;
    j["time"] = static_cast<std::int64_t>(engine::Clock::Now());
    RecordManager::SaveRecord(c_table, key, j.dump());
}

std::optional<CreditRecord> PurchaseLedger::Find(const std::string& key) {
    const std::string text = RecordManager::GetStringRecord(c_table, key, "");
    // With exceptions off, the empty text of an absent key comes back as discarded.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    try {
        CreditRecord c;
        // The row is required: a missing or unknown name throws and ends as nullopt, while the
        // other fields have defaults.
        c.row = data::DataConfigGameShop::FindKey(j.at("row").get<std::string>()).value();
        c.productId = j.value("productId", "");
        c.origin = static_cast<ShopType>(j.value("origin", 0));
        c.gift = j.value("gift", false);
        c.gold = j.value("gold", 0);
        c.piggyGold = j.value("piggyGold", 0);
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::size_t PurchaseLedger::Count() { return RecordManager::GetData(c_table).size(); }
