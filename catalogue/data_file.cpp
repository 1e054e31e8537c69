#include "catalogue/data_file.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/error.h"
#include "catalogue/file/memory_room.h"
#include "catalogue/file/record_reader.h"
#include "catalogue/file/safe_file_write.h"
#include "catalogue/progress_steps.h"
#include "catalogue/record.h"
#include "catalogue/table.h"

namespace catalogue {

namespace {

// How many records go between two looks at a stop request: a few milliseconds of work.
constexpr std::uint64_t RecordsPerStopCheck = 16384;

void LoadRecords(const std::filesystem::path& file, Table& table, Progress* progress)
{
    detail::RecordReader reader(file, detail::RecordReader::NoDataFile::Fails);
    if (reader.CompleteRecords() == 0) {
        if (reader.HasTail()) {
            // A short first record: its row is raised into existence, holding what it held.
            table.SetRowCount(2);
            throw Error(std::string(ReadBeyondEndMessage));
        }
        return;
    }
    if (progress != nullptr) {
        progress->SetTotal(reader.CompleteRecords());
    }
    ThrowIfStopRequested(progress);
    // A row holds five texts and, beyond their inline room, about the record's bytes.
    RequireMemory(reader.CompleteRecords() * (sizeof(RowTexts) + RecordSize));
    // Built apart and put in place once, so that a stop leaves the table as it was; a failure
    // puts in place the rows read until then.
    Table loaded;
    loaded.SetRowCount(1);
    try {
        loaded.Reserve(static_cast<int>(reader.CompleteRecords()) + 2);
    } catch (const std::bad_alloc&) {
        throw OpenError(std::string(OutOfMemoryMessage)); // nothing read, the table as it was
    }
    bool whole = false;
    try {
        int r = 1;
        detail::ProgressSteps steps(progress, RecordsPerStopCheck);
        whole = reader.ForEachRecord([&](std::span<const char, RecordSize> record) {
            loaded.SetRowCount(r + 1);
            loaded.SetRow(r, RecordTexts(record));
            ++r;
            steps.Step();
        });
        steps.Flush();
        if (!whole) {
            // The record after the last complete one is short: its row exists but stays
            // unfilled.
            loaded.SetRowCount(r + 1);
        }
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        if (loaded.RowCount() > 1) {
            table.TakeDataRows(std::move(loaded));
        }
        throw;
    }
    table.TakeDataRows(std::move(loaded));
    if (!whole) {
        throw Error(std::string(ReadBeyondEndMessage));
    }
}

} // namespace

void Load(const std::filesystem::path& file, Table& table, Progress* progress)
{
    try {
        LoadRecords(file, table, progress);
    } catch (const std::bad_alloc&) {
        // A file too large for the memory at hand; the rows read so far stay in the table.
        throw Error(std::string(OutOfMemoryMessage));
    }
}

void Save(const std::filesystem::path& file, const Table& table, Progress* progress)
{
    if (file.empty()) {
        throw Error(std::string(InvalidFilenameMessage));
    }
    // Every row is converted before the file system is touched, so a bad number fails the
    // save with nothing changed on disk.
    const std::size_t records = static_cast<std::size_t>(table.RowCount() - 1);
    if (progress != nullptr) {
        progress->SetTotal(records);
    }
    const std::size_t size = records * RecordSize;
    const auto buffer = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    detail::ProgressSteps steps(progress, RecordsPerStopCheck);
    for (std::size_t i = 0; i < records; ++i) {
        EncodeRow(table.RowAt(static_cast<int>(i) + 1),
                  std::span<char, RecordSize>(buffer.get() + i * RecordSize, RecordSize));
        steps.Step();
    }
    ThrowIfStopRequested(progress);
    WriteFileSafely(file, std::string_view(buffer.get(), size), progress);
    steps.Flush();
}

} // namespace catalogue
