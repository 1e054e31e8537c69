#pragma once

// Rows from a CSV file a spreadsheet (or this program's own CSV export) wrote.

#include <filesystem>
#include <string_view>

#include "catalogue/delimited_rows.h"
#include "catalogue/progress.h"
#include "catalogue/table.h"

namespace catalogue {

// The text of a CSV file's bytes and how it is written:
// - a file starting with a UTF-16 byte-order mark (FF FE or FE FF) is refused: OpenError
//   "Файл <name> в кодировке UTF-16 не читается; сохраните его в UTF-8" (Windows-1251 bytes,
//   `name` being the file's name as the window shows it, in Windows-1251);
// - after a UTF-8 byte-order mark the text is UTF-8; without one, it is UTF-8 when every byte
//   sequence is well-formed UTF-8, else Windows-1251;
// - the separator is the first of ';', tab or ',' found outside quotes in the first line (up
//   to its first line end outside quotes; a quote opens a quoted part only at the start of the
//   field, as the rows are read); ';' when there is none (a file of one field a line).
// `text` lies within `bytes`. Throws nothing else but std::bad_alloc.
struct CsvContent
{
    std::string_view text;
    DelimitedFormat format;
};
CsvContent DetectCsvFormat(std::string_view bytes, std::string_view name);

// The rows of a CSV file's bytes: ParseDelimitedRows of what DetectCsvFormat finds, with its
// errors (the UTF-16 refusal, "Строка N: ...", "Out of memory"). With `progress`, it advances
// by the bytes read, its total the caller's to set; a stop throws Cancelled.
Table CsvRows(std::string_view bytes, std::string_view name, Progress* progress = nullptr);

// The whole import as one long step, touching no table: the file read (ReadWholeFile, with its
// errors, "Out of memory" for a file larger than the memory left), then CsvRows of its bytes.
// With `progress`, its total is twice the file's size: it advances through the read and then
// through the rows; a stop it asks for throws Cancelled, nothing then made. `name` is for the
// UTF-16 message. Table::AppendDataRows then puts the rows after a table's last row.
Table ImportCsvFile(const std::filesystem::path& file, std::string_view name,
                    Progress* progress = nullptr);

} // namespace catalogue
