#pragma once
// What a purchase is made of: where it was started (ShopType), the store's
// receipt (Purchase) and what one crediting gave (CreditRecord).
#include <cstdint>
#include <optional>
#include <string>

#include "data/DataTables.h"

// Where a purchase was started; the numbers are what the analytics and the
// level's seam carry.
enum class ShopType : std::int32_t {
    MainShop = 0,
    WindowShop = 1,
    SpecialOfferWindow = 2,
    LimitedOfferWindow = 3,
    GiftBag10_1 = 4,
    GiftBag10_2 = 5,
    GiftBag10_3 = 6,
    GiftBag10_4 = 7,
    GiftBag10_5 = 8,
    GiftBag10_6 = 9,
    NewYear_1 = 10,
    NewYear_2 = 11,
    NewYear_3 = 12,
    Christmas_1 = 13,
    Christmas_2 = 14,
    Christmas_3 = 15,
    WinWindow = 16,
    NewGiftSpecial = 17,
    NewGiftNovice = 18,
    NewGiftWeekend = 19,
};

// Sent when a shop list must be built anew (the starter bundle was bought).
enum class ShopEvent : std::int32_t { ShopListChanged = 0 };
inline constexpr ShopEvent ShopListChanged = ShopEvent::ShopListChanged;

// The store's receipt, key by key; keys it lacks stay empty (0).
struct Purchase {
    std::string orderId, packageName;
    std::int64_t purchaseTime = 0;
    std::string purchaseToken, productId;
    std::int32_t purchaseType = 0;
    std::int32_t billingResponse = 0;
    std::string localTime, expandInfo, appVersion, sdkVersion, price, priceAmountMicros, priceCurrencyCode, platform,
        gaid, adjust_id, quandrelo_id, language, osv, country;

    // The receipt as JSON text; nullopt when the text is no JSON object or a
    // key holds the wrong kind of value.
    static std::optional<Purchase> Parse(const std::string& text);
    std::string ToJson() const;
    // What the ledger knows the purchase by: the order id, else the token.
    std::string LedgerKey() const { return orderId.empty() ? purchaseToken : orderId; }
};

// One crediting: which row, which product, from where, and the gold it gave.
// Every crediting keeps its own, so the windows and the coin flight of one
// purchase never read another's.
struct CreditRecord {
    data::ConfigGameShopKey row = data::ConfigGameShopKey::gold1;
    std::string productId;
    ShopType origin = ShopType::MainShop;
    bool gift = false;
    std::int32_t gold = 0;
    std::int32_t piggyGold = 0;  // the piggy bank's coins paid out with it
    std::uint64_t serial = 0;    // which crediting of this run (not kept)

    bool IsGold() const;  // a coin pack (the row's name holds "gold")
};

namespace shop {

// Settings of the store ("Data/Config/GameSettings"): the first part of
// every product id ("<prefix>.<pack word>.<cents>") and the package name a
// receipt must carry.
std::string StoreProductPrefix();
std::string StorePackageName();

// The shop row that sells `productId` (its GoogleID or IosID); nullopt when
// none does, or when more than one row does.
std::optional<data::ConfigGameShopKey> RowOfProduct(const std::string& productId);
// The row's product id (GoogleID; IosID on iPhone builds).
std::string ProductOfRow(data::ConfigGameShopKey row);
// A row's cell as text; "" when the table cannot be read.
std::string Cell(data::ConfigGameShopKey row, data::ConfigGameShopType column);
// A row's cell as an int (0 when it is not one).
std::int32_t IntCell(data::ConfigGameShopKey row, data::ConfigGameShopType column);

// The shipped table's check: every numeric cell parses, every price is
// "$d.dd", every product id is "<prefix>.<word>.<cents of the price>", and no
// id is sold by two rows. Empty when sound, else one line per fault naming
// the row and column.
std::vector<std::string> CheckShopTable();

}  // namespace shop
