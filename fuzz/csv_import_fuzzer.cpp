// The CSV import of any bytes: rows or an error message, never a fault; every row a record as a
// save writes it; the rows, written again as the CSV export writes a file and as the copy puts
// cells on the clipboard, read back to the same records.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/clipboard_text.h"
#include "catalogue/code_page_1251.h"
#include "catalogue/csv_import.h"
#include "fuzz_support.h"

namespace {

// The export's own file, written out afresh: UTF-8 byte-order mark, the header line, then a line
// per row, ';' between fields, CR LF after each line, a field holding ';', '"', CR or LF in
// quotes with inner quotes doubled.
std::string ExportFile(const catalogue::Table& rows)
{
    std::string csv = "\xEF\xBB\xBF";
    for (int r = 0; r < rows.RowCount(); ++r) {
        catalogue::RowTexts texts;
        if (r == 0) {
            std::copy(catalogue::HeaderCaptions().begin(), catalogue::HeaderCaptions().end(),
                      texts.begin());
        } else {
            texts = rows.RowAt(r);
        }
        for (std::size_t c = 0; c < texts.size(); ++c) {
            if (c > 0) {
                csv.push_back(';');
            }
            const std::string& t = texts[c];
            if (t.find_first_of(";\"\r\n") == std::string::npos) {
                catalogue::AppendUtf8(t, csv);
                continue;
            }
            csv.push_back('"');
            for (const char ch : t) {
                catalogue::AppendUtf8(std::string_view(&ch, 1), csv);
                if (ch == '"') {
                    csv.push_back('"');
                }
            }
            csv.push_back('"');
        }
        csv.append("\r\n");
    }
    return csv;
}

std::optional<std::string_view> Records(const catalogue::Table& rows)
{
    if (rows.RowCount() == 1) {
        return std::string_view();
    }
    const auto records = rows.StoredDataRecords();
    if (!records) {
        return std::nullopt;
    }
    return std::string_view(records->data(), records->size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    catalogue::Table rows;
    try {
        rows = catalogue::CsvRows(bytes, "fuzz.csv");
    } catch (const catalogue::Error& e) {
        FUZZ_CHECK(std::string_view(e.what()).size() > 0, "an error without a message");
        return 0;
    }
    const std::optional<std::string_view> records = Records(rows);
    FUZZ_CHECK(records.has_value(), "an imported row is not kept as a record");

    // The header line the export writes is skipped on the way back.
    const std::string exported = ExportFile(rows);
    const catalogue::Table again = catalogue::CsvRows(exported, "again.csv");
    FUZZ_CHECK(Records(again) == records, "the export's file does not read back to the rows");

    if (rows.RowCount() > 1) {
        const catalogue::CopiedCells copied =
            catalogue::CopyCells(rows, {0, catalogue::ColumnCount - 1, 1, rows.RowCount() - 1});
        const catalogue::Table pasted = catalogue::PastedRows(copied.text);
        FUZZ_CHECK(Records(pasted) == records, "the copied cells do not paste back to the rows");
    }
    return 0;
}
