#include "catalogue/delimited_rows.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/code_page_1251.h"
#include "catalogue/error.h"
#include "catalogue/file/memory_room.h"
#include "catalogue/grouped_integer.h"
#include "catalogue/parallel.h"
#include "catalogue/record.h"

namespace catalogue {
namespace {

using Record = Table::Record;

// A part of the text for a thread of its own: below this, waking the pool costs more than it
// saves.
constexpr std::size_t BytesPerPartAtLeast = std::size_t{1} << 20;
// How many bytes go between two looks at a stop request: a few milliseconds of work.
constexpr std::size_t BytesPerStopCheck = std::size_t{1} << 20;
// The fields a row has.
constexpr std::size_t RowFields = ColumnCount;
// A table's row count is an int that must also hold the header row and a table's own rows.
constexpr std::uint64_t MostRows = static_cast<std::uint64_t>(INT_MAX - 2);

std::string Cp1251Of(std::string_view utf8)
{
    std::string bytes;
    AppendCp1251(utf8, bytes);
    return bytes;
}

// "Строка N: <rest>", in Windows-1251.
std::string LineMessage(std::uint64_t line, std::string_view rest)
{
    static const std::string prefix = Cp1251Of("Строка ");
    return prefix + std::to_string(line) + ": " + std::string(rest);
}

std::string FieldCountMessage(std::size_t fields)
{
    static const std::string counted = Cp1251Of("полей ");
    static const std::string wanted = Cp1251Of(", нужно 5");
    return counted + std::to_string(fields) + wanted;
}

// The line ends in [begin, end), which is followed by something that is no LF.
std::uint64_t LineEnds(const char* begin, const char* end)
{
    std::uint64_t count = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'))) {
            ++count;
        }
    }
    return count;
}

// The first bad line of a part, counted from the part's first line (0).
struct LineFault
{
    std::uint64_t line;
    std::string message;
};

// What a reader made of the records that start in one part of the text.
struct PartRows
{
    std::size_t begin = 0;
    // Where the last record read ended: the next part's true beginning.
    std::size_t end = 0;
    // The line ends from `begin` to `end`.
    std::uint64_t lines = 0;
    // A part read from a guessed beginning whose last record ran too far: read again.
    bool abandoned = false;
    std::optional<LineFault> fault;
    std::vector<Record> records;
};

// Thrown inside a part read on a guess that its last record runs too far to be worth it.
struct TooFar
{};

// Reads records one after another; one per thread.
class FieldReader
{
public:
    FieldReader(std::string_view text, DelimitedFormat format, Progress* progress)
        : text_(text), format_(format), progress_(progress)
    {
        special_.fill(false);
        special_[static_cast<unsigned char>(format.separator)] = true;
        special_[static_cast<unsigned char>('\r')] = true;
        special_[static_cast<unsigned char>('\n')] = true;
    }

    // The records that start in [begin, limit). `guessed`: begin is only thought to start a
    // record (it follows a LF); a quoted field that runs past `limit` by as much again is then
    // not followed (the part is abandoned). With `report`, the bytes of [begin, limit) are added
    // to the progress as they are read.
    PartRows Read(std::size_t begin, std::size_t limit, bool guessed, bool report)
    {
        PartRows part;
        part.begin = begin;
        part.records.reserve(static_cast<std::size_t>(
            std::count(text_.begin() + static_cast<std::ptrdiff_t>(begin),
                       text_.begin() + static_cast<std::ptrdiff_t>(limit), '\n') +
            1));
        giveUpAt_ = guessed ? std::min(text_.size(), limit + (limit - begin)) : text_.size();
        p_ = text_.data() + begin;
        lines_ = 0;
        const char* const stop = text_.data() + limit;
        const char* reported = p_;
        const char* checked = p_;
        try {
            while (p_ < stop) {
                if (static_cast<std::size_t>(p_ - checked) >= BytesPerStopCheck) {
                    if (report) {
                        progress_->Advance(static_cast<std::uint64_t>(p_ - reported));
                        reported = p_;
                    }
                    checked = p_;
                    ThrowIfStopRequested(progress_);
                }
                const std::uint64_t line = lines_;
                const bool first = p_ == text_.data();
                bool empty = false;
                const std::size_t fields = ReadFields(empty);
                if (empty) {
                    continue;
                }
                if (fields != RowFields) {
                    part.fault = LineFault{line, FieldCountMessage(fields)};
                    break;
                }
                if (std::optional<std::string> bad = AddRow(first, part.records)) {
                    part.fault = LineFault{line, std::move(*bad)};
                    break;
                }
            }
        } catch (const TooFar&) {
            part.abandoned = true;
        }
        if (report) {
            progress_->Advance(static_cast<std::uint64_t>(stop - std::min(reported, stop)));
        }
        part.end = static_cast<std::size_t>(p_ - text_.data());
        part.lines = lines_;
        return part;
    }

private:
    // Scans an unquoted run from p_ to the next separator or line end.
    const char* RunEnd(const char* p) const
    {
        const char* const end = text_.data() + text_.size();
        while (p < end && !special_[static_cast<unsigned char>(*p)]) {
            ++p;
        }
        return p;
    }

    // Reads the rest of a quoted field, p_ just after its opening quote, into `into`.
    void ReadQuoted(std::string& into)
    {
        const char* const end = text_.data() + text_.size();
        const char* const searchEnd = text_.data() + giveUpAt_;
        into.clear();
        while (true) {
            const auto* quote = static_cast<const char*>(
                std::memchr(p_, '"', static_cast<std::size_t>(searchEnd - p_)));
            if (quote == nullptr) {
                if (searchEnd != end) {
                    throw TooFar();
                }
                into.append(p_, end);
                lines_ += LineEnds(p_, end);
                p_ = end;
                return;
            }
            into.append(p_, quote);
            lines_ += LineEnds(p_, quote);
            p_ = quote + 1;
            if (p_ < end && *p_ == '"') {
                into.push_back('"');
                ++p_;
                continue;
            }
            // Closed: what follows up to the separator stands as it is.
            const char* const run = RunEnd(p_);
            into.append(p_, run);
            p_ = run;
            return;
        }
    }

    // Reads one record from p_ and its line end; returns its field count, the first five
    // fields in fields_. `empty`: the line holds nothing.
    std::size_t ReadFields(bool& empty)
    {
        const char* const end = text_.data() + text_.size();
        std::size_t count = 0;
        bool quoted = false;
        while (true) {
            std::string_view field;
            const std::size_t slot = std::min(count, RowFields);
            if (p_ < end && *p_ == '"') {
                quoted = true;
                ++p_;
                ReadQuoted(unquoted_[slot]);
                field = unquoted_[slot];
            } else {
                const char* const run = RunEnd(p_);
                field = std::string_view(p_, static_cast<std::size_t>(run - p_));
                p_ = run;
            }
            if (count < RowFields) {
                fields_[count] = field;
            }
            ++count;
            if (p_ == end) {
                break;
            }
            const char c = *p_++;
            if (c == format_.separator) {
                continue;
            }
            if (c == '\r' && p_ < end && *p_ == '\n') {
                ++p_;
            }
            ++lines_;
            break;
        }
        empty = count == 1 && !quoted && fields_[0].empty();
        return count;
    }

    // Field `i` in Windows-1251.
    std::string_view Cp1251Field(std::size_t i)
    {
        if (format_.code == DelimitedFormat::Code::Cp1251) {
            return fields_[i];
        }
        converted_[i].clear();
        AppendCp1251(fields_[i], converted_[i]);
        return converted_[i];
    }

    // Adds the row of fields_, or skips it when it is the first record and the header's; the
    // message of its first bad number instead.
    std::optional<std::string> AddRow(bool first, std::vector<Record>& records)
    {
        std::array<std::string_view, RowFields> texts;
        for (std::size_t i = 0; i < RowFields; ++i) {
            texts[i] = Cp1251Field(i);
        }
        if (first && std::equal(texts.begin(), texts.end(), HeaderCaptions().begin())) {
            return std::nullopt;
        }
        TPhone phone;
        try {
            phone.Price = GroupedStrToInt(texts[PriceColumn]);
            phone.Quantity = GroupedStrToInt(texts[QuantityColumn]);
        } catch (const Error& e) {
            return std::string(e.what());
        }
        phone.Kind.Assign(texts[KindColumn]);
        phone.Model.Assign(texts[ModelColumn]);
        phone.Maker.Assign(texts[MakerColumn]);
        // EncodeRecord leaves the unused bytes zero: the record is what Table::SetRecord keeps.
        EncodeRecord(phone, records.emplace_back());
        return std::nullopt;
    }

    std::string_view text_;
    DelimitedFormat format_;
    Progress* progress_;
    std::array<bool, 256> special_{};
    std::size_t giveUpAt_ = 0;
    const char* p_ = nullptr;
    std::uint64_t lines_ = 0;
    std::array<std::string_view, RowFields> fields_;
    // Room for the quoted fields' texts, the last for those beyond the fifth.
    std::array<std::string, RowFields + 1> unquoted_;
    std::array<std::string, RowFields> converted_;
};

// Where the parts begin: after a LF near each even share of the text, so that each most likely
// begins a record; the text's end last.
std::vector<std::size_t> PartBeginnings(std::string_view text)
{
    const std::size_t parts =
        std::max<std::size_t>(1, std::min(text.size() / BytesPerPartAtLeast, 4 * detail::Cores()));
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < parts; ++k) {
        const std::size_t from = std::max(text.size() * k / parts, cuts.back());
        const std::size_t lf = text.find('\n', from);
        if (lf == std::string_view::npos) {
            break;
        }
        if (lf + 1 > cuts.back() && lf + 1 < text.size()) {
            cuts.push_back(lf + 1);
        }
    }
    cuts.push_back(text.size());
    return cuts;
}

void RequireRoomForRows(std::string_view text, std::size_t parts)
{
    std::vector<std::uint64_t> lineFeeds(parts);
    detail::RunParts(parts, [&](std::size_t part) {
        const detail::Range range = detail::PartOf(text.size(), parts, part);
        lineFeeds[part] = static_cast<std::uint64_t>(
            std::count(text.begin() + static_cast<std::ptrdiff_t>(range.begin),
                       text.begin() + static_cast<std::ptrdiff_t>(range.end), '\n'));
    });
    std::uint64_t rows = 1;
    for (const std::uint64_t n : lineFeeds) {
        rows += n;
    }
    // The parts' records, then the table they are copied into.
    RequireMemory(rows * (sizeof(Record) + Table::BytesPerRow));
}

} // namespace

Table ParseDelimitedRows(std::string_view text, DelimitedFormat format, Progress* progress)
{
    ThrowIfStopRequested(progress);
    const std::vector<std::size_t> cuts = PartBeginnings(text);
    const std::size_t parts = cuts.size() - 1;
    RequireRoomForRows(text, parts);

    std::vector<PartRows> rows(parts);
    detail::RunParts(parts, [&](std::size_t part) {
        FieldReader reader(text, format, progress);
        rows[part] = reader.Read(cuts[part], cuts[part + 1], part > 0, progress != nullptr);
    });

    ThrowIfStopRequested(progress);

    // In text order: a part whose guessed beginning was not where the part before it ended
    // (a quoted line break across the cut) is read again from there, on this thread.
    FieldReader reader(text, format, progress);
    std::size_t at = 0;
    std::uint64_t linesBefore = 0;
    std::uint64_t total = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        PartRows& p = rows[part];
        if (p.begin != at || p.abandoned) {
            if (at >= cuts[part + 1]) {
                p = PartRows{at, at, 0, false, std::nullopt, {}};
            } else {
                p = reader.Read(at, cuts[part + 1], false, false);
            }
        }
        if (p.fault) {
            throw Error(LineMessage(linesBefore + p.fault->line + 1, p.fault->message));
        }
        linesBefore += p.lines;
        at = p.end;
        total += p.records.size();
    }
    if (total > MostRows) {
        throw OpenError(std::string(OutOfMemoryMessage));
    }

    Table table;
    table.SetRowCount(static_cast<int>(total + 1));
    std::vector<int> firstRow(parts + 1, 1);
    for (std::size_t part = 0; part < parts; ++part) {
        firstRow[part + 1] = firstRow[part] + static_cast<int>(rows[part].records.size());
    }
    detail::RunParts(parts, [&](std::size_t part) {
        int row = firstRow[part];
        for (const Record& record : rows[part].records) {
            table.PutRecordBytes(row++, record);
        }
        std::vector<Record>().swap(rows[part].records);
    });
    return table;
}

} // namespace catalogue
