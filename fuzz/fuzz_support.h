#pragma once

// Shared by the fuzz targets: a private folder for the data files, literal models of the
// file format, the integer text rule and the table, and a property check that stops the run.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "catalogue/catalogue.h"

namespace fuzz {

// A broken property is a finding like a crash: report it and abort so that libFuzzer keeps
// the input.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken at %s:%d: %s\n", __FILE__, __LINE__, what);      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// As FUZZ_CHECK for two texts, showing both when they differ.
#define FUZZ_CHECK_TEXT(got, expected, what)                                                       \
    do {                                                                                           \
        if ((got) != (expected)) {                                                                 \
            std::fprintf(stderr, "got \"%s\", expected \"%s\"\n", std::string(got).c_str(),        \
                         std::string(expected).c_str());                                           \
            FUZZ_CHECK(false, what);                                                               \
        }                                                                                          \
    } while (false)

// One folder per process in the temporary folder, removed when the process exits normally.
// A bounded libFuzzer run ends without running destructors, so fuzz/run points TMPDIR at a
// folder of its own (in memory where it can) and removes that afterwards.
class WorkFolder
{
public:
    WorkFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kloverin-fuzz-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make the work folder");
        path_ = pattern;
    }
    ~WorkFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline WorkFolder& Work()
{
    static WorkFolder folder;
    return folder;
}

inline void WriteFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, "cannot create the input file");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        FUZZ_CHECK(n > 0, "cannot write the input file");
        done += static_cast<std::size_t>(n);
    }
    FUZZ_CHECK(::close(fd) == 0, "cannot close the input file");
}

inline std::string ReadFile(const std::filesystem::path& file)
{
    std::string bytes;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "cannot open a written file");
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        FUZZ_CHECK(n > 0, "cannot read a written file");
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// ---- The integer text rule, written out afresh as a reference ----------------------------

inline std::optional<std::int32_t> ReferenceStrToInt(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    const auto digitValue = [](char c, unsigned base) -> int {
        int d = -1;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        }
        return d;
    };
    unsigned base = 10;
    bool negative = false;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        at += 2;
    } else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        base = 16;
        at += 1;
    } else if (rest.starts_with('+') || rest.starts_with('-')) {
        negative = rest.front() == '-';
        at += 1;
    }
    if (at == text.size()) {
        return std::nullopt;
    }
    // Leading zeros carry no value; at most 10 decimal or 8 hex significant digits can fit.
    std::uint64_t value = 0;
    int significant = 0;
    for (; at < text.size(); ++at) {
        const int d = digitValue(text[at], base);
        if (d < 0) {
            return std::nullopt;
        }
        if (value == 0 && d == 0) {
            continue;
        }
        if (++significant > (base == 10 ? 10 : 8)) {
            return std::nullopt;
        }
        value = value * base + static_cast<unsigned>(d);
    }
    if (base == 16) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    if (value > (negative ? 2147483648ULL : 2147483647ULL)) {
        return std::nullopt;
    }
    const std::int64_t signedValue =
        negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(signedValue);
}

inline std::string ReferenceIntToStr(std::int32_t value)
{
    std::int64_t v = value;
    const bool negative = v < 0;
    if (negative) {
        v = -v;
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
        v /= 10;
    } while (v != 0);
    return negative ? "-" + digits : digits;
}

inline std::string NotAnInteger(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}

// ---- The record, decoded by hand from its documented layout ------------------------------
// Written apart from the program's codec and from the tests' record helper on purpose: the
// fuzzers check the codec against it, so it must share none of the codec's code.

using Row = std::array<std::string, 5>;

inline std::int32_t LittleEndian32(const std::uint8_t* at)
{
    const std::uint32_t u = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                            std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
    return static_cast<std::int32_t>(u);
}

inline std::string FieldText(const std::uint8_t* record, std::size_t offset)
{
    // A length byte above 30 counts as 30: the field has no more room.
    const std::size_t length = record[offset] > 30 ? 30 : record[offset];
    return std::string(reinterpret_cast<const char*>(record + offset + 1), length);
}

inline Row DecodeRow(const std::uint8_t* record)
{
    return {FieldText(record, 0), FieldText(record, 31), FieldText(record, 62),
            ReferenceIntToStr(LittleEndian32(record + 96)),
            ReferenceIntToStr(LittleEndian32(record + 100))};
}

// The bytes a save of `record` must give: texts as counted, every unused byte zero.
inline std::string CanonicalRecord(const std::uint8_t* record)
{
    std::string out(104, '\0');
    for (const std::size_t offset : {0, 31, 62}) {
        const std::string text = FieldText(record, offset);
        out[offset] = static_cast<char>(text.size());
        out.replace(offset + 1, text.size(), text);
    }
    for (std::size_t i = 96; i < 104; ++i) {
        out[i] = static_cast<char>(record[i]);
    }
    return out;
}

// ---- The table, as a plain list of rows; a row count below 1 counts as 1 -----------------

struct TableModel
{
    std::vector<Row> rows;

    void SetRowCount(int count) { rows.resize(static_cast<std::size_t>(count < 1 ? 1 : count)); }
};

inline TableModel ModelOf(const catalogue::Table& table)
{
    TableModel model;
    for (int r = 0; r < table.RowCount(); ++r) {
        Row row;
        for (int c = 0; c < 5; ++c) {
            row[static_cast<std::size_t>(c)] = table.Cells(c, r);
        }
        model.rows.push_back(row);
    }
    return model;
}

// A table with a header of its own and three data rows, so that a load or search that
// wrongly keeps or drops former rows shows.
inline catalogue::Table FormerTable()
{
    catalogue::Table table;
    table.SetRowCount(1);
    for (int c = 0; c < 5; ++c) {
        table.SetCells(c, 0, "header" + std::to_string(c));
    }
    for (int r = 1; r <= 3; ++r) {
        table.Append({"former", "row", std::to_string(r), "1", "2"});
    }
    return table;
}

} // namespace fuzz
