#include "catalogue/data_file.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/error.h"
#include "catalogue/file/memory_room.h"
#include "catalogue/file/record_reader.h"
#include "catalogue/file/safe_file_write.h"
#include "catalogue/integer_text.h"
#include "catalogue/progress_steps.h"
#include "catalogue/record.h"
#include "catalogue/recovery/file_identity.h"
#include "catalogue/table.h"

namespace catalogue {

namespace {

// How many records go between two looks at a stop request: a few milliseconds of work.
constexpr std::uint64_t RecordsPerStopCheck = 16384;

// Table row `row` as a record; a price or quantity that is not a number throws
// NotAnIntegerCell naming its cell, the price before the quantity.
void EncodeTableRow(const Table& table, int row, std::span<char, RecordSize> out)
{
    const RowTexts texts = table.RowAt(row);
    try {
        EncodeRow(texts, out);
    } catch (const Error&) {
        // Only a number fails; which one is worked out only then.
        std::int32_t price = 0;
        const int column = TryStrToInt(texts[PriceColumn], price) ? QuantityColumn : PriceColumn;
        throw NotAnIntegerCell(texts[static_cast<std::size_t>(column)], column, row);
    }
}

TableRead ReadRecords(detail::RecordReader& reader, Progress* progress)
{
    TableRead read;
    read.finishedInterruptedSave = reader.FinishedInterruptedSave();
    if (reader.CompleteRecords() == 0) {
        if (reader.HasTail()) {
            // A short first record: its row is raised into existence, holding what it held.
            read.change = TableRead::Change::RaiseToOneDataRow;
            read.error = std::make_exception_ptr(Error(std::string(ReadBeyondEndMessage)));
        }
        return read;
    }
    if (progress != nullptr) {
        progress->SetTotal(reader.CompleteRecords());
    }
    ThrowIfStopRequested(progress);
    RequireMemory(reader.CompleteRecords() * Table::BytesPerRow);
    Table& loaded = read.rows;
    loaded.SetRowCount(1);
    try {
        loaded.SetRowCount(static_cast<int>(reader.CompleteRecords()) + 1);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryBeforeChange(); // nothing read, the table as it was
    }
    bool whole = false;
    int r = 1; // the row of the next record
    try {
        detail::ProgressSteps steps(progress, RecordsPerStopCheck);
        whole = reader.ForEachRecord([&](std::span<const char, RecordSize> record) {
            loaded.PutRecordBytes(r, record);
            ++r;
            steps.Step();
        });
        loaded.CleanRecords(1, r);
        steps.Flush();
        // The row count is that of the records read; after a short one (a damaged or
        // shrunk file) its row exists but stays unfilled.
        loaded.SetRowCount(whole ? r : r + 1);
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        // The rows read until then are the load's, and the error comes after them.
        read.error = CaughtReadError();
        if (r > 1) {
            loaded.SetRowCount(r);
            loaded.CleanRecords(1, r);
            read.change = TableRead::Change::ReplaceRows;
        } else {
            loaded = Table();
        }
        return read;
    }
    read.change = TableRead::Change::ReplaceRows;
    if (!whole) {
        read.error = std::make_exception_ptr(Error(std::string(ReadBeyondEndMessage)));
    }
    return read;
}

} // namespace

TableRead ReadDataFile(const std::filesystem::path& file, Progress* progress)
{
    try {
        detail::RecordReader reader(file, detail::RecordReader::NoDataFile::Fails,
                                    detail::RecordReader::InterruptedSave::Finish);
        TableRead read = ReadRecords(reader, progress);
        // The file the records came from, through the descriptor they were read by: another
        // program's save since then does not pass for it. Where an interrupted save's redo
        // copy was read instead, the file itself is what the name holds now.
        const int fd = reader.DataFileDescriptor();
        read.identity = fd >= 0 ? recovery::ReadIdentity(fd) : recovery::ReadIdentity(file);
        return read;
    } catch (const std::bad_alloc&) {
        // Nothing read yet: memory ran out before the first record.
        throw OutOfMemory();
    }
}

recovery::Identity Load(const std::filesystem::path& file, Table& table, Progress* progress)
{
    TableRead read = ReadDataFile(file, progress);
    ApplyRead(read, table);
    if (read.error) {
        std::rethrow_exception(read.error);
    }
    return read.identity;
}

recovery::Identity Save(const std::filesystem::path& file, const Table& table, Progress* progress)
{
    WriteOptions options;
    options.progress = progress;
    return Save(file, table, options);
}

recovery::Identity Save(const std::filesystem::path& file, const Table& table,
                        const WriteOptions& asked)
{
    recovery::Identity saved;
    WriteOptions options = asked;
    options.written = [&saved, &asked](int fd) {
        saved = recovery::ReadIdentity(fd);
        if (asked.written) {
            asked.written(fd);
        }
    };
    Progress* const progress = options.progress;
    if (file.empty()) {
        throw Error(std::string(InvalidFilenameMessage));
    }
    // Every row is converted before the file system is touched, so a bad number fails the
    // save with nothing changed on disk.
    // The progress counts the rows converted and then the bytes written.
    const std::size_t records = static_cast<std::size_t>(table.RowCount() - 1);
    const std::size_t size = records * RecordSize;
    ThrowIfStopRequested(progress);
    // A table of loaded rows is its file already; only rows typed in need converting.
    if (const auto stored = table.StoredDataRecords()) {
        if (progress != nullptr) {
            progress->SetTotal(size);
        }
        WriteFileSafely(file, std::string_view(stored->data(), stored->size()), options);
        return saved;
    }
    if (progress != nullptr) {
        progress->SetTotal(records + size);
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    detail::ProgressSteps steps(progress, RecordsPerStopCheck);
    for (std::size_t i = 0; i < records; ++i) {
        const int row = static_cast<int>(i) + 1;
        const std::span<char, RecordSize> out(buffer.get() + i * RecordSize, RecordSize);
        if (const auto stored = table.StoredRecord(row)) {
            std::copy(stored->begin(), stored->end(), out.begin());
        } else {
            EncodeTableRow(table, row, out);
        }
        steps.Step();
    }
    ThrowIfStopRequested(progress);
    WriteFileSafely(file, std::string_view(buffer.get(), size), options);
    steps.Flush();
    return saved;
}

} // namespace catalogue
