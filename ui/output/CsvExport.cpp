#include "ui/output/CsvExport.h"

#include "catalogue/delimited_field.h"
#include "catalogue/file/memory_room.h"
#include "catalogue/file/safe_file_write.h"
#include "catalogue/table.h"
#include "document/CodePage1251.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view LineEnd = "\r\n";
constexpr char Separator = ';';
// How many rows go between two looks at a stop request: a few milliseconds of work.
constexpr int RowsPerStopCheck = 16384;

void GrowText(std::string& csv, std::size_t bytes)
{
    catalogue::RequireMemory(bytes);
    csv.reserve(bytes);
}

// Makes room, by doubling, for the most the row's line can take: every byte two in UTF-8, and
// each a doubled quote within quotes at worst.
void MakeRoomForLine(const catalogue::RowTexts& texts, std::string& csv)
{
    std::size_t most = LineEnd.size();
    for (const std::string& text : texts) {
        most += 4 * text.size() + 3;
    }
    if (csv.capacity() - csv.size() < most) {
        GrowText(csv, std::max(2 * csv.capacity(), csv.size() + most));
    }
}

} // namespace

std::string CsvText(const catalogue::Table& table, catalogue::Progress* progress)
{
    if (progress != nullptr) {
        progress->SetTotal(static_cast<std::uint64_t>(table.RowCount()));
    }
    catalogue::ThrowIfStopRequested(progress);
    std::string csv;
    // Room for a row of Cyrillic texts of usual length; a list of longer texts grows it once
    // or twice, each time after a look at the memory there is ("Out of memory" instead of the
    // kernel's kill under a memory cgroup).
    GrowText(csv, ByteOrderMark.size() + static_cast<std::size_t>(table.RowCount()) * 112);
    csv.append(ByteOrderMark);
    int reported = 0; // the rows added to the progress
    for (int row = 0; row < table.RowCount(); ++row) {
        if (progress != nullptr && row - reported == RowsPerStopCheck) {
            progress->Advance(static_cast<std::uint64_t>(row - reported));
            reported = row;
            catalogue::ThrowIfStopRequested(progress);
        }
        const catalogue::RowTexts& texts = table.RowAt(row);
        MakeRoomForLine(texts, csv);
        for (std::size_t col = 0; col < texts.size(); ++col) {
            if (col > 0) {
                csv.push_back(Separator);
            }
            catalogue::AppendDelimitedField(texts[col], Separator, csv);
        }
        csv.append(LineEnd);
    }
    if (progress != nullptr) {
        progress->Advance(static_cast<std::uint64_t>(table.RowCount() - reported));
    }
    return csv;
}

void ExportCsv(const std::filesystem::path& file, const catalogue::Table& table,
               catalogue::Progress* progress)
{
    const std::string text = CsvText(table, progress);
    // Then the bytes written, which only now are known.
    if (progress != nullptr) {
        progress->SetTotal(progress->Total() + text.size());
    }
    catalogue::WriteFileSafely(file, text, progress);
}

} // namespace platform
