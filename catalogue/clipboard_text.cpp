#include "catalogue/clipboard_text.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "catalogue/code_page_1251.h"
#include "catalogue/delimited_field.h"
#include "catalogue/delimited_rows.h"
#include "catalogue/file/memory_room.h"

namespace catalogue {
namespace {

constexpr char Tab = '\t';

// Grows `out` by doubling so that `more` bytes fit, each time after a look at the memory there
// is ("Out of memory" instead of the kernel's kill under a memory cgroup).
void MakeRoom(std::string& out, std::size_t more)
{
    if (out.capacity() - out.size() >= more) {
        return;
    }
    const std::size_t wanted = std::max(2 * out.capacity(), out.size() + more);
    RequireMemory(wanted);
    out.reserve(wanted);
}

void AppendHtmlCell(std::string_view cell, std::string& out)
{
    out.append("<td>");
    std::size_t plain = 0; // the start of the run not yet written
    for (std::size_t i = 0; i < cell.size(); ++i) {
        std::string_view escaped;
        switch (cell[i]) {
        case '&':
            escaped = "&amp;";
            break;
        case '<':
            escaped = "&lt;";
            break;
        case '>':
            escaped = "&gt;";
            break;
        case '"':
            escaped = "&quot;";
            break;
        case '\n':
            escaped = "<br>";
            break;
        case '\r':
            // CR LF is one line break, written at its LF.
            escaped = i + 1 < cell.size() && cell[i + 1] == '\n' ? "" : "<br>";
            break;
        default:
            continue;
        }
        AppendUtf8(cell.substr(plain, i - plain), out);
        out.append(escaped);
        plain = i + 1;
    }
    AppendUtf8(cell.substr(plain), out);
    out.append("</td>");
}

void CheckRange(const Table& table, const CellRange& r)
{
    if (r.firstCol < 0 || r.lastCol >= ColumnCount || r.firstCol > r.lastCol || r.firstRow < 1 ||
        r.lastRow >= table.RowCount() || r.firstRow > r.lastRow) {
        throw std::out_of_range("catalogue::CopyCells: no such range of data cells");
    }
}

} // namespace

Table PastedRows(std::string_view utf8, Progress* progress)
{
    return ParseDelimitedRows(utf8, {Tab, DelimitedFormat::Code::Utf8}, progress);
}

CopiedCells CopyCells(const Table& table, const CellRange& range)
{
    CheckRange(table, range);
    const bool html = range.lastRow - range.firstRow + 1 <= MostHtmlRows;
    CopiedCells copied;
    // Room for rows of Cyrillic texts of usual length at first; longer texts grow it.
    const std::size_t rows = static_cast<std::size_t>(range.lastRow - range.firstRow) + 1;
    const std::size_t cols = static_cast<std::size_t>(range.lastCol - range.firstCol) + 1;
    MakeRoom(copied.text, rows * cols * 16);
    if (html) {
        MakeRoom(copied.html, rows * (cols * 34 + 10) + 20);
        copied.html.append("<table>\n");
    }
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        const RowTexts texts = table.RowAt(row);
        if (html) {
            copied.html.append("<tr>");
        }
        for (int col = range.firstCol; col <= range.lastCol; ++col) {
            const std::string& cell = texts[static_cast<std::size_t>(col)];
            // The most a cell takes: each byte three in UTF-8, doubled quotes or escapes at worst.
            MakeRoom(copied.text, 6 * cell.size() + 3);
            if (col > range.firstCol) {
                copied.text.push_back(Tab);
            }
            AppendDelimitedField(cell, Tab, copied.text);
            if (html) {
                MakeRoom(copied.html, 6 * cell.size() + 9);
                AppendHtmlCell(cell, copied.html);
            }
        }
        MakeRoom(copied.text, 1);
        copied.text.push_back('\n');
        if (html) {
            MakeRoom(copied.html, 7);
            copied.html.append("</tr>\n");
        }
    }
    if (html) {
        MakeRoom(copied.html, 9);
        copied.html.append("</table>\n");
    }
    return copied;
}

} // namespace catalogue
