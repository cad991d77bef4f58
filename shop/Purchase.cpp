/*
 * Reads store receipts, links product ids to rows of the shop table and checks that table. A
 * receipt's text goes through Parse, and its productId leads through RowOfProduct to a row whose
 * contents Cell and IntCell read. These lookups turn a table that throws into an empty answer,
 * while CheckShopTable lets the exception out. Nothing here keeps state or credits anything.
 */
#include "shop/Purchase.h"

#include <nlohmann/json.hpp>

#include <map>

#include "framework/GameSettings.h"
#include "framework/StringUtils.h"

namespace {

using Row = data::ConfigGameShopKey;
using Col = data::ConfigGameShopType;

// Copies one key into `out`. A missing or null key counts as success and leaves the default in
// place; false means a value of the wrong kind. Text fields also accept numbers (0.99 becomes
// "0.99") and whole-number fields accept numeric text, but a fraction such as 1.5 is refused.
template <class T>
bool Take(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) out = it->template get<std::string>();
        else if (it->is_number()) out = it->dump();
        else return false;
    } else {
        if (it->is_number_integer()) out = it->template get<T>();
        else if (it->is_string()) {
            auto v = StringUtils::ParseInt64(it->template get<std::string>());
            if (!v) return false;
            out = static_cast<T>(*v);
        } else return false;
    }
    return true;
}

}  // namespace

std::optional<Purchase> Purchase::Parse(const std::string& text) {
    // The false turns off exceptions: broken text gives a discarded value, which the next line
    // rejects.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    Purchase p;
    // The first key of the wrong kind rejects the whole receipt. Absent keys do not, so "{}"
    // parses to a receipt with nothing but defaults, and callers must test the fields they depend
    // on.
    const bool ok = Take(j, "orderId", p.orderId) && Take(j, "packageName", p.packageName) &&
                    Take(j, "purchaseTime", p.purchaseTime) && Take(j, "purchaseToken", p.purchaseToken) &&
                    Take(j, "productId", p.productId) && Take(j, "purchaseType", p.purchaseType) &&
                    Take(j, "billingResponse", p.billingResponse) && Take(j, "localTime", p.localTime) &&
                    Take(j, "expandInfo", p.expandInfo) && Take(j, "appVersion", p.appVersion) &&
                    Take(j, "sdkVersion", p.sdkVersion) && Take(j, "price", p.price) &&
                    Take(j, "priceAmountMicros", p.priceAmountMicros) &&
                    Take(j, "priceCurrencyCode", p.priceCurrencyCode) && Take(j, "platform", p.platform) &&
                    Take(j, "gaid", p.gaid) && Take(j, "adjust_id", p.adjust_id) &&
                    Take(j, "quandrelo_id", p.quandrelo_id) && Take(j, "language", p.language) &&
                    Take(j, "osv", p.osv) && Take(j, "country", p.country);
    if (!ok) return std::nullopt;
    return p;
}

// Writes nine of the fields, so parsing the result again does not bring back the others, such as
// localTime or gaid. The ordered type keeps the keys in the order set here; plain json would sort
// them by name.
std::string Purchase::ToJson() const {
    nlohmann::ordered_json j;
    j["orderId"] = orderId;
    j["packageName"] = packageName;
    j["purchaseTime"] = purchaseTime;
    j["purchaseToken"] = purchaseToken;
    j["productId"] = productId;
    j["purchaseType"] = purchaseType;
    j["billingResponse"] = billingResponse;
    j["priceAmountMicros"] = priceAmountMicros;
    j["priceCurrencyCode"] = priceCurrencyCode;
    return j.dump();
}

// The match is case-sensitive and looks anywhere in the name, so naming a new row with "gold" in
// it makes it a coin pack.
bool CreditRecord::IsGold() const {
    return std::string(data::DataConfigGameShop::KeyName(row)).find("gold") != std::string::npos;
}

namespace shop {

std::string StoreProductPrefix() { return GameSettings::Get("storeProductPrefix"); }
std::string StorePackageName() { return GameSettings::Get("storePackageName"); }

std::string Cell(Row row, Col column) {
    try {
        const auto& t = data::DataConfigGameShop::Instance();
        const auto r = static_cast<std::size_t>(row);
        if (r >= t.dDataObj.size()) return "";
        return t.dDataObj[r][static_cast<std::size_t>(column)];
    } catch (const std::exception&) {
        return "";
    }
}

// A real 0 and a cell that could not be read look the same to the caller.
std::int32_t IntCell(Row row, Col column) { return StringUtils::ParseInt(Cell(row, column)).value_or(0); }

std::optional<Row> RowOfProduct(const std::string& productId) {
    // An empty id would match any row whose id cell is blank.
    if (productId.empty()) return std::nullopt;
    try {
        const auto& t = data::DataConfigGameShop::Instance();
        std::optional<Row> found;
        // Runs through the whole table even after a match, since a second seller has to be
        // noticed. A row with the same id in both columns is still one match.
        for (std::size_t k = 0; k < t.dDataObj.size(); ++k) {
            const auto& row = t.dDataObj[k];
            if (row[static_cast<std::size_t>(Col::GoogleID)] != productId &&
                row[static_cast<std::size_t>(Col::IosID)] != productId)
                continue;
            // Two rows selling one product: which one was paid for cannot be
            // told, so neither is credited.
            if (found) return std::nullopt;
            found = static_cast<Row>(k);
        }
        return found;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string ProductOfRow(Row row) { return Cell(row, Col::GoogleID); }

// Gathers every fault instead of stopping at the first, so one run shows all that needs
// correcting.
std::vector<std::string> CheckShopTable() {
    std::vector<std::string> faults;
    const auto& t = data::DataConfigGameShop::Instance();
    const std::string prefix = StoreProductPrefix();
    // Product id to the name of the first row seen selling it.
    std::map<std::string, std::string> seller;
    auto where = [](std::size_t k, Col c) {
        return std::string(data::DataConfigGameShop::KeyName(static_cast<Row>(k))) + " " +
               std::string(data::ConfigGameShopNames::columns[static_cast<std::size_t>(c)]);
    };
    for (std::size_t k = 0; k < t.dDataObj.size(); ++k) {
        const auto& row = t.dDataObj[k];
        for (Col c : {Col::Type, Col::Gold, Col::LifeTime, Col::Prop1, Col::Prop2, Col::Prop3, Col::Prop4, Col::Prop5,
                      Col::Prop6, Col::Prop9, Col::NoAD}) {
            // 0 is a valid count; text that does not parse and negative numbers are faults.
            const auto v = StringUtils::ParseInt(row[static_cast<std::size_t>(c)]);
            if (!v || *v < 0) faults.push_back(where(k, c) + ": ->" + row[static_cast<std::size_t>(c)] + "<- is no count");
        }
        const std::string& price = row[static_cast<std::size_t>(Col::Price)];
        std::optional<long> cents;
        // Five characters is the shortest price, "$0.99". For "$12.99" the dollars are the 2
        // characters after the sign and the cents the last 2, giving 12 * 100 + 99 = 1299.
        if (price.size() >= 5 && price[0] == '$' && price[price.size() - 3] == '.') {
            const auto dollars = StringUtils::ParseInt(price.substr(1, price.size() - 4));
            const auto part = StringUtils::ParseInt(price.substr(price.size() - 2));
            if (dollars && part && *dollars >= 0 && *part >= 0) cents = *dollars * 100L + *part;
        }
        if (!cents) faults.push_back(where(k, Col::Price) + ": ->" + price + "<- is no price like $0.99");
        for (Col c : {Col::GoogleID, Col::IosID}) {
            const std::string& id = row[static_cast<std::size_t>(c)];
            // At $0.99 the id must end in ".99", at $12.99 in ".1299". When the price itself was
            // malformed, the cents are not compared, so one bad price is not reported again for
            // each id.
            const auto parts = StringUtils::Split(id, '.');
            if (parts.size() != 3 || parts[0] != prefix || parts[1].empty() ||
                (cents && parts[2] != std::to_string(*cents)))
                faults.push_back(where(k, c) + ": ->" + id + "<- is not " + prefix + ".<pack>.<cents of the price>");
            const std::string name(data::DataConfigGameShop::KeyName(static_cast<Row>(k)));
            // emplace keeps the first seller. Comparing names lets one row use the same id in both
            // columns, while a different row with that id is a fault.
            auto [it, fresh] = seller.emplace(id, name);
            if (!fresh && it->second != name)
                faults.push_back(where(k, c) + ": ->" + id + "<- is sold by " + it->second + " as well");
        }
    }
    return faults;
}

}  // namespace shop
