#pragma once

// Rows of delimited text, as a spreadsheet copies them to the clipboard or saves them as CSV,
// turned into the table's rows. The clipboard's and the CSV import's common part: what the
// text's bytes are is theirs to tell (clipboard_rows.h, csv_import.h).

#include <string_view>

#include "catalogue/progress.h"
#include "catalogue/table.h"

namespace catalogue {

// How the fields of delimited text are written.
struct DelimitedFormat
{
    enum class Code
    {
        Utf8,   // each character becomes its Windows-1251 byte, '?' when the code page has none
        Cp1251, // the bytes are the table's own
    };
    // Between two fields: '\t', ';' or ','.
    char separator = '\t';
    Code code = Code::Utf8;
};

// The rows of `text`, by these rules:
// - A line ends with LF, CR LF or a lone CR. A field that starts with '"' is quoted: up to the
//   next '"' not doubled it holds everything as it stands (separators, line breaks), each '""'
//   as one '"'; what follows the closing quote up to the separator or the line's end is kept
//   as it stands, as is a '"' inside a field that did not start with one. A quote never closed
//   runs to the end of the text.
// - An empty line (nothing before its line end) is skipped; so is a first line (the record
//   starting at the text's first byte) whose five fields are the table's header captions.
// - Every other line is one row and must have five fields, in the table's order: kind, model,
//   maker, price, quantity. Each text is cut to its first 30 characters (after the conversion
//   to Windows-1251), as Add cuts it; the price and the quantity are read by GroupedStrToInt
//   and kept as their decimal text, as Add keeps them.
// Returns a table whose data rows are the rows in text order, each kept as a record (row 0
// holds nothing; Table::AppendDataRows puts them after a table's last row). Throws, before
// anything is returned:
//   Error "Строка N: полей F, нужно 5" for the first line of F != 5 fields, or
//   Error "Строка N: " followed by NotAnIntegerMessage of its first bad number (the price
//   before the quantity), the text as it stands in Windows-1251;
//   the first such line in text order, N counting physical lines from 1 (a skipped header and
//   the line breaks inside quotes included) to the line where the record starts. The messages
//   are Windows-1251 bytes.
//   OpenError "Out of memory" when the rows need more memory than the process may still use
//   (asked before they are made); std::bad_alloc when the system refuses it all the same.
// With `progress`, it advances by the bytes of `text` as they are read (its total is the
// caller's to set); a stop it asks for throws Cancelled within a few milliseconds. A long text
// is read in parts on the program's pool of threads.
Table ParseDelimitedRows(std::string_view text, DelimitedFormat format,
                         Progress* progress = nullptr);

} // namespace catalogue
