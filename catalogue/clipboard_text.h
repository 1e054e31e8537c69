#pragma once

// What the table puts on the clipboard and takes from it: tab-separated lines, as spreadsheets
// copy and paste cells.

#include <string>
#include <string_view>

#include "catalogue/progress.h"
#include "catalogue/table.h"

namespace catalogue {

// The rows of text from the clipboard (UTF-8): ParseDelimitedRows with tab between fields,
// with its rules and errors ("Строка N: ...", "Out of memory"). Characters Windows-1251 cannot
// hold become '?'.
Table PastedRows(std::string_view utf8, Progress* progress = nullptr);

// A rectangle of the table's cells: data rows firstRow..lastRow, columns firstCol..lastCol,
// both ends included.
struct CellRange
{
    int firstCol = 0;
    int lastCol = 0;
    int firstRow = 1;
    int lastRow = 1;
};

// The most rows a copy also writes as an HTML table: beyond, the text alone.
inline constexpr int MostHtmlRows = 100000;

// The cells of a copy in the clipboard's two forms, both UTF-8.
struct CopiedCells
{
    // One line per row, each ended by LF, the cells separated by tab. A cell holding a tab, CR,
    // LF or '"' is put in double quotes with each inner '"' doubled.
    std::string text;
    // "<table>", one "<tr>" per row of "<td>" cells, "</table>": '&', '<', '>' and '"'
    // escaped, a line break (LF, CR LF or a lone CR) as "<br>". Empty above MostHtmlRows rows.
    std::string html;
};

// The cells of `range` of `table`. Throws std::out_of_range for a range outside the data rows
// and columns, or with an end before its start (a fault of the caller); OpenError "Out of
// memory" when the texts need more memory than the process may still use (nothing then made),
// std::bad_alloc when the system refuses it all the same. The table is not changed.
CopiedCells CopyCells(const Table& table, const CellRange& range);

} // namespace catalogue
