// Searches a data file of arbitrary bytes with criteria taken from the input and checks the
// result against a literal model of the search: the rows found are exactly the records that
// meet every switched-on criterion, in file order, and the error is the one the model raises
// at the same point.
//
// Input: byte 0 switches criteria 1..5 on (bits 0..4); bytes 1..5 say per criterion where
// its text comes from: bit 7 set takes it from record (bits 0..5) of the file, bit 6 then
// changes its case (texts) or writes it as "$" and eight hex digits (numbers); bit 7 clear
// reads the text from the input as a length byte (at most 40) and that many bytes. The rest
// of the input is the data file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

namespace {

char OtherCase(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0xC0) {
        return static_cast<char>(u ^ 0x20); // Latin and the main Cyrillic block
    }
    return c;
}

std::string DerivedText(const std::uint8_t* record, int column, bool variant)
{
    if (column < 3) {
        std::string text = fuzz::FieldText(record, static_cast<std::size_t>(31 * column));
        if (variant) {
            for (char& c : text) {
                c = OtherCase(c);
            }
        }
        return text;
    }
    const std::int32_t value = fuzz::LittleEndian32(record + (column == 3 ? 96 : 100));
    if (!variant) {
        return fuzz::ReferenceIntToStr(value);
    }
    static constexpr char hex[] = "0123456789aBcDeF";
    std::string text = "$";
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += hex[(static_cast<std::uint32_t>(value) >> shift) & 0xF];
    }
    return text;
}

// What a search does to `model`: each record that meets every switched-on criterion fills
// the next row, in file order; returns the expected error, empty for none.
std::string ModelSearch(const catalogue::Criteria& criteria, const std::uint8_t* file,
                        std::size_t size, fuzz::TableModel& model)
{
    int m = 1;
    for (std::size_t i = 0; i + 104 <= size; i += 104) {
        const std::uint8_t* record = file + i;
        const fuzz::Row row = fuzz::DecodeRow(record);
        bool meets = true;
        for (std::size_t c = 0; c < 5 && meets; ++c) {
            if (!criteria[c].on) {
                continue;
            }
            if (c < 3) {
                meets = catalogue::AnsiSameText(criteria[c].text, row[c]);
            } else {
                const auto value = fuzz::ReferenceStrToInt(criteria[c].text);
                if (!value) {
                    // Seen through what(), a C string: a NUL in the text ends the message.
                    return fuzz::NotAnInteger(criteria[c].text).c_str();
                }
                meets = *value == fuzz::LittleEndian32(record + (c == 3 ? 96 : 100));
            }
        }
        if (meets) {
            model.SetRowCount(m + 1);
            model.rows[static_cast<std::size_t>(m)] = row;
            ++m;
        }
    }
    return size % 104 != 0 ? "Read beyond end of file" : "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6 || size > 104 * 64 + 256) {
        return -1;
    }
    const std::uint8_t on = data[0];
    const std::uint8_t* control = data + 1;
    std::size_t at = 6;
    catalogue::Criteria criteria;
    for (int c = 0; c < 5; ++c) {
        criteria[static_cast<std::size_t>(c)].on = ((on >> c) & 1) != 0;
        if ((control[c] & 0x80) == 0 && at < size) {
            const std::size_t length =
                std::min<std::size_t>({std::size_t{data[at]}, 40, size - at - 1});
            criteria[static_cast<std::size_t>(c)].text.assign(
                reinterpret_cast<const char*>(data + at + 1), length);
            at += 1 + length;
        }
    }
    const std::uint8_t* file = data + at;
    const std::size_t fileSize = size - at;
    const std::size_t records = fileSize / 104;
    for (int c = 0; c < 5; ++c) {
        if ((control[c] & 0x80) != 0 && records > 0) {
            const std::size_t index = (control[c] & 0x3F) % records;
            criteria[static_cast<std::size_t>(c)].text =
                DerivedText(file + 104 * index, c, (control[c] & 0x40) != 0);
        }
    }

    const auto path = fuzz::Work() / "search.dat";
    fuzz::WriteFile(path, file, fileSize);
    catalogue::Table table = fuzz::FormerTable();
    fuzz::TableModel expected = fuzz::ModelOf(table);
    const std::string expectedError = ModelSearch(criteria, file, fileSize, expected);
    std::string error;
    try {
        catalogue::Search(path, criteria, table);
    } catch (const catalogue::Error& e) {
        error = e.what();
    }
    FUZZ_CHECK_TEXT(error, expectedError, "search error differs from the model");
    FUZZ_CHECK(fuzz::ModelOf(table).rows == expected.rows, "search result differs from the model");
    return 0;
}
