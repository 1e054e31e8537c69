#include "catalogue/search.h"

#include <optional>

#include "catalogue/error.h"
#include "catalogue/file/record_reader.h"
#include "catalogue/integer_text.h"
#include "catalogue/record.h"
#include "catalogue/same_text.h"

namespace catalogue {

void Search(const std::filesystem::path& file, const Criteria& criteria, Table& table)
{
    detail::RecordReader reader(file, detail::RecordReader::NoDataFile::ReadsAsEmpty);

    // A numeric criterion is converted when the first record reaches its test, so a bad text
    // fails only if some record gets that far; afterwards the value is reused.
    std::array<std::optional<std::int32_t>, ColumnCount> numbers;
    const auto matches = [&](std::span<const char, RecordSize> record) {
        for (int c = 0; c < ColumnCount; ++c) {
            const Criterion& criterion = criteria[static_cast<std::size_t>(c)];
            if (!criterion.on) {
                continue;
            }
            if (c < 3) {
                if (!AnsiSameText(criterion.text, StoredText(record, c))) {
                    return false;
                }
            } else {
                auto& number = numbers[static_cast<std::size_t>(c)];
                if (!number) {
                    number = StrToInt(criterion.text);
                }
                if (*number != StoredNumber(record, c)) {
                    return false;
                }
            }
        }
        return true;
    };

    int m = 1;
    const bool whole = reader.ForEachRecord([&](std::span<const char, RecordSize> record) {
        if (matches(record)) {
            table.SetRowCount(m + 1);
            table.SetRow(m, RecordTexts(record));
            ++m;
        }
    });
    if (!whole) {
        throw Error(std::string(ReadBeyondEndMessage));
    }
}

} // namespace catalogue
