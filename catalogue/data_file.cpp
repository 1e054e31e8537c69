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
#include "catalogue/record.h"
#include "catalogue/table.h"

namespace catalogue {

namespace {

void LoadRecords(const std::filesystem::path& file, Table& table)
{
    detail::RecordReader reader(file, detail::RecordReader::NoDataFile::Fails);
    if (reader.CompleteRecords() == 0 && !reader.HasTail()) {
        return;
    }
    // A row holds five texts and, beyond their inline room, about the record's bytes.
    RequireMemory(reader.CompleteRecords() * (sizeof(RowTexts) + RecordSize));
    try {
        table.Reserve(static_cast<int>(reader.CompleteRecords()) + 2);
    } catch (const std::bad_alloc&) {
        throw OpenError(std::string(OutOfMemoryMessage)); // nothing read, the table as it was
    }
    int r = 1;
    const bool whole = reader.ForEachRecord([&](std::span<const char, RecordSize> record) {
        table.SetRowCount(r + 1);
        table.SetRow(r, RecordTexts(record));
        ++r;
    });
    if (!whole) {
        // The record after the last complete one is short: its row exists but stays unfilled.
        table.SetRowCount(r + 1);
        throw Error(std::string(ReadBeyondEndMessage));
    }
}

} // namespace

void Load(const std::filesystem::path& file, Table& table)
{
    try {
        LoadRecords(file, table);
    } catch (const std::bad_alloc&) {
        // A file too large for the memory at hand; the rows read so far stay in the table.
        throw Error(std::string(OutOfMemoryMessage));
    }
}

void Save(const std::filesystem::path& file, const Table& table)
{
    if (file.empty()) {
        throw Error(std::string(InvalidFilenameMessage));
    }
    // Every row is converted before the file system is touched, so a bad number fails the
    // save with nothing changed on disk.
    const std::size_t records = static_cast<std::size_t>(table.RowCount() - 1);
    const std::size_t size = records * RecordSize;
    const auto buffer = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    for (std::size_t i = 0; i < records; ++i) {
        EncodeRow(table.RowAt(static_cast<int>(i) + 1),
                  std::span<char, RecordSize>(buffer.get() + i * RecordSize, RecordSize));
    }
    WriteFileSafely(file, std::string_view(buffer.get(), size));
}

} // namespace catalogue
