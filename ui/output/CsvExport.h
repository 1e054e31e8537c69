#pragma once

// The table as a CSV file for a spreadsheet: what spreadsheets set to Russian open without an
// import dialog.

#include "catalogue/progress.h"

#include <filesystem>
#include <string>

namespace catalogue {
class Table;
}

namespace platform {

// Every row of the table, the header row first, then each data row in table order: the
// UTF-8 byte-order mark, then one line per row ended by CR LF, the five cells separated by
// ";", each cell's text exactly as the table holds it (read as Windows-1251, written as
// UTF-8). A cell holding ";", '"', CR or LF is put in double quotes with each inner double
// quote doubled; every other cell is written bare. The text grows by doubling, each time after a
// look at the memory the process may still use: catalogue::OpenError "Out of memory" when it has no
// room (catalogue/file/memory_room.h), std::bad_alloc when the system refuses it all the same. With
// `progress`, its total is the number of rows and it advances as they are written out; a stop it
// asks for throws catalogue::Cancelled.
std::string CsvText(const catalogue::Table& table, catalogue::Progress* progress = nullptr);

// Writes CsvText(table) to `file` as Save writes a data file: into a temporary file beside it,
// flushed, then renamed over it, so a failed export leaves any former file as it was and no
// part of the new one. Throws catalogue::Error with the messages of Save ("File access
// denied", "Disk full", ...) and std::bad_alloc. The table is not changed. With `progress`,
// its total is the rows (as in CsvText) and then the bytes written, added once the text is
// made, and it advances through both; a stop it asks for, while the text is made or the file
// written, throws catalogue::Cancelled and leaves any former file as it was.
void ExportCsv(const std::filesystem::path& file, const catalogue::Table& table,
               catalogue::Progress* progress = nullptr);

} // namespace platform
