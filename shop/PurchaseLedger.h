#pragma once
// The ledger of credited purchases: the record table "PurchaseLedger", one
// key per purchase (the receipt's order id, its token when the order id is
// empty, "giftcode:" + the code for a gift code), holding what was credited.
// A purchase is credited and written here in one write group, so a purchase
// the ledger names has been credited, and one it does not name has not.
#include <optional>
#include <string>

#include "shop/Purchase.h"

class PurchaseLedger {
public:
    static constexpr const char* c_table = "PurchaseLedger";

    static bool Has(const std::string& key);
    // Inside the crediting's write group.
    static void Mark(const std::string& key, const CreditRecord& credit);
    // What was credited under the key; nullopt when nothing was (or the
    // entry cannot be read).
    static std::optional<CreditRecord> Find(const std::string& key);
    static std::size_t Count();
};
