#include "catalogue/search.h"

#include <optional>

#include "catalogue/error.h"
#include "catalogue/file/record_reader.h"
#include "catalogue/integer_text.h"
#include "catalogue/progress_steps.h"
#include "catalogue/record.h"
#include "catalogue/same_text.h"

namespace catalogue {

namespace {

// How many records go between two looks at a stop request: a few milliseconds of reading.
constexpr std::uint64_t RecordsPerStopCheck = 65536;

} // namespace

void Search(const std::filesystem::path& file, const Criteria& criteria, Table& table,
            Progress* progress)
{
    TableRead read = ReadMatches(file, criteria, progress);
    ApplyRead(read, table);
    if (read.error) {
        throw *read.error;
    }
}

TableRead ReadMatches(const std::filesystem::path& file, const Criteria& criteria,
                      Progress* progress)
{
    detail::RecordReader reader(file, detail::RecordReader::NoDataFile::ReadsAsEmpty,
                                detail::RecordReader::InterruptedSave::ReadItsContent);

    // A numeric criterion is converted when the first record reaches its test, so a bad text
    // fails only if some record gets that far; afterwards the value is reused.
    std::array<std::optional<std::int32_t>, ColumnCount> numbers;
    const auto matches = [&](std::span<const char, RecordSize> record) {
        for (int c = 0; c < ColumnCount; ++c) {
            const Criterion& criterion = criteria[static_cast<std::size_t>(c)];
            if (!criterion.on) {
                continue;
            }
            if (!IsNumberColumn(c)) {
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

    if (progress != nullptr) {
        progress->SetTotal(reader.CompleteRecords());
    }
    ThrowIfStopRequested(progress);
    // The matches are gathered apart and put in place once, so that a stop leaves the table as
    // it was; a failure puts in place the matches found until then.
    TableRead read;
    Table& found = read.rows;
    found.SetRowCount(1);
    bool whole = false;
    try {
        detail::ProgressSteps steps(progress, RecordsPerStopCheck);
        whole = reader.ForEachRecord([&](std::span<const char, RecordSize> record) {
            if (matches(record)) {
                const int m = found.RowCount();
                found.SetRowCount(m + 1);
                found.SetRecord(m, record);
            }
            steps.Step();
        });
        steps.Flush();
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        read.error = CaughtReadError();
    }
    if (found.RowCount() > 1) {
        read.change = TableRead::Change::ReplaceRows;
    }
    if (!whole && !read.error) {
        read.error = Error(std::string(ReadBeyondEndMessage));
    }
    return read;
}

} // namespace catalogue
