#pragma once

// Tables and texts as the tests write them: readable Cyrillic turned into the Windows-1251
// bytes the catalogue holds, and a table built of given rows.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/table.h"

namespace testsupport {

// Turns the UTF-8 of a test's source into the Windows-1251 bytes the catalogue works with, so
// that tests can be written with readable Cyrillic. Only ASCII and the Cyrillic letters of the
// code page are known.
inline std::string W(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const unsigned cp = ((b & 0x1FU) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3FU);
        i += 2;
        unsigned char c = '?';
        if (cp >= 0x410 && cp <= 0x44F) {
            c = static_cast<unsigned char>(cp - 0x410 + 0xC0);
        } else {
            static const std::pair<unsigned, unsigned char> others[] = {
                {0x401, 0xA8}, {0x451, 0xB8}, {0x402, 0x80}, {0x452, 0x90}, {0x403, 0x81},
                {0x453, 0x83}, {0x409, 0x8A}, {0x459, 0x9A}, {0x40A, 0x8C}, {0x45A, 0x9C},
                {0x40C, 0x8D}, {0x45C, 0x9D}, {0x40B, 0x8E}, {0x45B, 0x9E}, {0x40F, 0x8F},
                {0x45F, 0x9F}, {0x40E, 0xA1}, {0x45E, 0xA2}, {0x408, 0xA3}, {0x458, 0xBC},
                {0x490, 0xA5}, {0x491, 0xB4}, {0x404, 0xAA}, {0x454, 0xBA}, {0x407, 0xAF},
                {0x457, 0xBF}, {0x406, 0xB2}, {0x456, 0xB3}, {0x405, 0xBD}, {0x455, 0xBE},
            };
            for (const auto& [u, w] : others) {
                if (u == cp) {
                    c = w;
                }
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

// A table whose data rows are exactly `rows` (row 0 left empty).
inline catalogue::Table MakeTable(const std::vector<catalogue::RowTexts>& rows)
{
    catalogue::Table table;
    table.SetRowCount(1);
    for (const auto& row : rows) {
        table.Append(row);
    }
    return table;
}

inline std::vector<catalogue::RowTexts> DataRows(const catalogue::Table& table)
{
    std::vector<catalogue::RowTexts> rows;
    for (int r = 1; r < table.RowCount(); ++r) {
        rows.push_back(table.RowAt(r));
    }
    return rows;
}

} // namespace testsupport
