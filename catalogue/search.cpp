#include "catalogue/search.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#include "catalogue/error.h"
#include "catalogue/file/memory_room.h"
#include "catalogue/file/record_reader.h"
#include "catalogue/integer_text.h"
#include "catalogue/progress_steps.h"
#include "catalogue/record.h"
#include "catalogue/same_text.h"

namespace catalogue {

namespace {

// How many records go between two looks at a stop request: a few milliseconds of reading.
constexpr std::uint64_t RecordsPerStopCheck = 65536;

// The rows found at first, before the table of them first grows.
constexpr std::uint64_t FirstRows = 65536;

bool AllMatch(const Criteria& criteria)
{
    return std::none_of(criteria.begin(), criteria.end(), [](const Criterion& c) { return c.on; });
}

// The table of the records found, raised ahead of them: by doubling, never beyond the records
// of the file, each time after a look at the memory there is; at once to the whole file when
// every record matches. The records go in as they are and are cleaned at the end over all cores,
// as a load does, so that finding every record costs what a load does.
class FoundRows
{
public:
    FoundRows(Table& rows, std::uint64_t records, bool allMatch) : rows_(rows), most_(records)
    {
        rows_.SetRowCount(1);
        Grow(allMatch ? most_ : std::min(most_, FirstRows));
    }

    void Add(std::span<const char, RecordSize> record)
    {
        if (found_ == room_) {
            Grow(std::min(most_, 2 * room_));
        }
        ++found_;
        rows_.PutRecordBytes(static_cast<int>(found_), record);
    }

    // Leaves the table with the rows found, cleaned; returns their number.
    std::uint64_t Finish()
    {
        rows_.SetRowCount(static_cast<int>(found_) + 1);
        rows_.CleanRecords(1, static_cast<int>(found_) + 1);
        return found_;
    }

private:
    void Grow(std::uint64_t rows)
    {
        if (rows <= room_) {
            return;
        }
        // The rows held so far are in what the process uses already; while the table moves,
        // the new block stands beside them. OutOfMemoryBeforeChange when it has no room.
        RequireMemory(rows * Table::BytesPerRow);
        rows_.SetRowCount(static_cast<int>(rows) + 1);
        room_ = rows;
    }

    Table& rows_;
    std::uint64_t most_;
    std::uint64_t room_ = 0;
    std::uint64_t found_ = 0;
};

// Whether a record meets every switched-on criterion. A numeric criterion is converted when the
// first record reaches its test, so a bad text fails only if some record gets that far;
// afterwards the value is reused.
class RecordTest
{
public:
    explicit RecordTest(const Criteria& criteria) : criteria_(criteria) {}

    bool operator()(std::span<const char, RecordSize> record)
    {
        for (int c = 0; c < ColumnCount; ++c) {
            const Criterion& criterion = criteria_[static_cast<std::size_t>(c)];
            if (criterion.on && !Meets(criterion, c, record)) {
                return false;
            }
        }
        return true;
    }

private:
    bool Meets(const Criterion& criterion, int c, std::span<const char, RecordSize> record)
    {
        if (!IsNumberColumn(c)) {
            return AnsiSameText(criterion.text, StoredText(record, c));
        }
        auto& number = numbers_[static_cast<std::size_t>(c)];
        if (!number) {
            number = StrToInt(criterion.text);
        }
        return *number == StoredNumber(record, c);
    }

    const Criteria& criteria_;
    std::array<std::optional<std::int32_t>, ColumnCount> numbers_;
};

} // namespace

void Search(const std::filesystem::path& file, const Criteria& criteria, Table& table,
            Progress* progress)
{
    TableRead read = ReadMatches(file, criteria, progress);
    ApplyRead(read, table);
    if (read.error) {
        std::rethrow_exception(read.error);
    }
}

TableRead ReadMatches(const std::filesystem::path& file, const Criteria& criteria,
                      Progress* progress)
{
    detail::RecordReader reader(file, detail::RecordReader::NoDataFile::ReadsAsEmpty,
                                detail::RecordReader::InterruptedSave::ReadItsContent);

    RecordTest matches(criteria);

    if (progress != nullptr) {
        progress->SetTotal(reader.CompleteRecords());
    }
    ThrowIfStopRequested(progress);
    // The matches are gathered apart and put in place once, so that a stop or memory running
    // out leaves the table as it was; another failure puts in place the matches found until then.
    TableRead read;
    FoundRows found(read.rows, reader.CompleteRecords(), AllMatch(criteria));
    bool whole = false;
    try {
        detail::ProgressSteps steps(progress, RecordsPerStopCheck);
        whole = reader.ForEachRecord([&](std::span<const char, RecordSize> record) {
            ++read.recordsTested;
            if (matches(record)) {
                found.Add(record);
            }
            steps.Step();
        });
        steps.Flush();
    } catch (const Cancelled&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw OutOfMemory();
    } catch (const OpenError&) {
        throw; // the room for the rows found was not there
    } catch (...) {
        read.error = CaughtReadError();
    }
    if (found.Finish() > 0) {
        read.change = TableRead::Change::ReplaceRows;
    }
    if (!whole && !read.error) {
        read.error = std::make_exception_ptr(Error(std::string(ReadBeyondEndMessage)));
    }
    return read;
}

} // namespace catalogue
