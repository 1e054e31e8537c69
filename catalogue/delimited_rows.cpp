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

bool IsAscii(std::string_view text)
{
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + sizeof any <= text.size(); i += sizeof any) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        any |= word;
    }
    for (; i < text.size(); ++i) {
        any |= static_cast<unsigned char>(text[i]);
    }
    return (any & 0x8080808080808080ULL) == 0;
}

// The first bad line of a part, counted from the part's first line (0).
struct LineFault
{
    std::uint64_t line;
    std::string message;
};

// What a reader made of the records that start in one part of the text, and where they went:
// rows firstRow.. of the table built, as many as the part's line feeds promise (capacity),
// and the rest, should there be more (lines ended by a lone CR), in a list of their own.
struct PartRows
{
    int firstRow = 1;
    std::size_t capacity = 0;
    std::size_t written = 0;
    std::vector<Record> overflow;
    std::size_t begin = 0;
    // Where the last record read ended: the next part's true beginning.
    std::size_t end = 0;
    // The line ends from `begin` to `end`.
    std::uint64_t lines = 0;
    // A part read from a guessed beginning whose last record ran too far: read again.
    bool abandoned = false;
    std::optional<LineFault> fault;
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

    // The records that start in [begin, limit), into `part`'s rows of `table`. `guessed`:
    // begin is only thought to start a record (it follows a LF); a quoted field that runs past
    // `limit` by as much again is then not followed (the part is abandoned). With `report`, the
    // bytes of [begin, limit) are added to the progress as they are read.
    void Read(std::size_t begin, std::size_t limit, bool guessed, bool report, Table& table,
              PartRows& part)
    {
        part.begin = begin;
        part.written = 0;
        part.overflow.clear();
        part.abandoned = false;
        part.fault.reset();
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
                if (std::optional<std::string> bad = AddRow(first, table, part)) {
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
    }

    // Whether the text's first record is the table's header.
    bool StartsWithHeader()
    {
        p_ = text_.data();
        giveUpAt_ = text_.size();
        bool empty = false;
        return ReadFields(empty) == RowFields && IsHeader();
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
        // ASCII is the same in both, and most numbers and many names are ASCII alone.
        if (format_.code == DelimitedFormat::Code::Cp1251 || IsAscii(fields_[i])) {
            return fields_[i];
        }
        converted_[i].clear();
        AppendCp1251(fields_[i], converted_[i]);
        return converted_[i];
    }

    // Whether fields_ are the header captions.
    bool IsHeader()
    {
        for (std::size_t i = 0; i < RowFields; ++i) {
            if (Cp1251Field(i) != HeaderCaptions()[i]) {
                return false;
            }
        }
        return true;
    }

    // Adds the row of fields_ to `part`, or skips it when it is the first record and the
    // header's; the message of its first bad number instead.
    std::optional<std::string> AddRow(bool first, Table& table, PartRows& part)
    {
        if (first && IsHeader()) {
            return std::nullopt;
        }
        std::array<std::string_view, RowFields> texts;
        for (std::size_t i = 0; i < RowFields; ++i) {
            texts[i] = Cp1251Field(i);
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
        if (part.written < part.capacity) {
            Record record;
            EncodeRecord(phone, record);
            table.PutRecordBytes(part.firstRow + static_cast<int>(part.written++), record);
        } else {
            EncodeRecord(phone, part.overflow.emplace_back());
        }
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

} // namespace

Table ParseDelimitedRows(std::string_view text, DelimitedFormat format, Progress* progress)
{
    ThrowIfStopRequested(progress);
    const std::vector<std::size_t> cuts = PartBeginnings(text);
    const std::size_t parts = cuts.size() - 1;

    // Each part's rows: as many as its line feeds (the last part one more, for a last line
    // without one), the first part one fewer when the text starts with the header. A record
    // holds at least one line, so the parts' rows follow each other without a gap unless a line
    // is empty or a record spans several.
    std::vector<PartRows> rows(parts);
    detail::RunParts(parts, [&](std::size_t part) {
        rows[part].capacity = static_cast<std::size_t>(
            std::count(text.begin() + static_cast<std::ptrdiff_t>(cuts[part]),
                       text.begin() + static_cast<std::ptrdiff_t>(cuts[part + 1]), '\n'));
    });
    rows.back().capacity += 1;
    if (FieldReader(text, format, nullptr).StartsWithHeader()) {
        rows.front().capacity -= 1;
    }
    std::uint64_t capacity = 0;
    for (PartRows& part : rows) {
        part.firstRow = static_cast<int>(std::min<std::uint64_t>(capacity + 1, MostRows));
        capacity += part.capacity;
    }
    if (capacity > MostRows) {
        throw OpenError(std::string(OutOfMemoryMessage));
    }
    RequireMemory(capacity * Table::BytesPerRow);
    Table table;
    table.SetRowCount(static_cast<int>(capacity + 1));

    detail::RunParts(parts, [&](std::size_t part) {
        FieldReader reader(text, format, progress);
        reader.Read(cuts[part], cuts[part + 1], part > 0, progress != nullptr, table, rows[part]);
    });
    ThrowIfStopRequested(progress);

    // In text order: a part whose guessed beginning was not where the part before it ended
    // (a quoted line break across the cut) is read again from there, on this thread.
    FieldReader reader(text, format, progress);
    std::size_t at = 0;
    std::uint64_t linesBefore = 0;
    std::uint64_t total = 0;
    bool gaps = false; // rows not where the table's order puts them
    for (std::size_t part = 0; part < parts; ++part) {
        PartRows& p = rows[part];
        if (p.begin != at || p.abandoned) {
            // A record of the part before may have run over the whole part: it then holds none.
            reader.Read(at, std::max(at, cuts[part + 1]), false, false, table, p);
        }
        if (p.fault) {
            throw Error(LineMessage(linesBefore + p.fault->line + 1, p.fault->message));
        }
        const std::size_t found = p.written + p.overflow.size();
        if (found > 0 && static_cast<std::uint64_t>(p.firstRow) != total + 1) {
            gaps = true;
        }
        gaps = gaps || !p.overflow.empty();
        linesBefore += p.lines;
        at = p.end;
        total += found;
    }
    if (total > MostRows) {
        throw OpenError(std::string(OutOfMemoryMessage));
    }
    if (!gaps) {
        table.SetRowCount(static_cast<int>(total + 1));
        return table;
    }
    // Rows apart from their places: into a table of their own, in order.
    RequireMemory(total * Table::BytesPerRow);
    Table packed;
    packed.SetRowCount(static_cast<int>(total + 1));
    int row = 1;
    for (const PartRows& p : rows) {
        for (std::size_t i = 0; i < p.written; ++i) {
            packed.PutRecordBytes(row++, *table.StoredRecord(p.firstRow + static_cast<int>(i)));
        }
        for (const Record& record : p.overflow) {
            packed.PutRecordBytes(row++, record);
        }
    }
    return packed;
}

} // namespace catalogue
