#include "data/FrameworkTables.h"

#include <memory>

#include "data/DataTables.h"
#include "framework/LanguageManager.h"

namespace data {
namespace {

// The language table through the generated class: rows by key name, columns
// by their names in the table's header.
class LanguageENTextSource : public LanguageTextSource {
public:
    const std::string* Find(std::string_view key, std::string_view column) const override {
        const auto k = DataLanguageEN::FindKey(key);
        if (!k) return nullptr;
        for (std::size_t t = 0; t < LanguageENNames::columns.size(); ++t)
            if (LanguageENNames::columns[t] == column)
                return &DataLanguageEN::Instance().GetContentByKeyAndType(*k, static_cast<LanguageENType>(t));
        return nullptr;
    }
};

}  // namespace

void RegisterFrameworkTables() { LanguageManager::SetTextSource(std::make_shared<LanguageENTextSource>()); }

std::string_view LanguageKeyName(LanguageENKey key) { return DataLanguageEN::KeyName(key); }

}  // namespace data
