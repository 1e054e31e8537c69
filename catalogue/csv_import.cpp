#include "catalogue/csv_import.h"

#include <string>

#include "catalogue/code_page_1251.h"
#include "catalogue/error.h"
#include "catalogue/file/whole_file_read.h"
#include "catalogue/parallel.h"

namespace catalogue {
namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";
// Below this, checking the UTF-8 on one thread is quicker than waking the pool.
constexpr std::size_t BytesPerCheckAtLeast = std::size_t{1} << 20;

std::string Cp1251Of(std::string_view utf8)
{
    std::string bytes;
    AppendCp1251(utf8, bytes);
    return bytes;
}

// IsValidUtf8 over all cores: each part begins at a byte that begins a character (the
// continuation bytes before it belong to the part before).
bool IsValidUtf8InParts(std::string_view text)
{
    const std::size_t parts =
        std::max<std::size_t>(1, std::min(text.size() / BytesPerCheckAtLeast, 4 * detail::Cores()));
    std::vector<std::size_t> cuts(parts + 1, text.size());
    cuts[0] = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t at = std::max(text.size() * k / parts, cuts[k - 1]);
        // At most three continuation bytes follow a well-formed character's first byte.
        for (int back = 0;
             back < 3 && at > cuts[k - 1] && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
             ++back) {
            --at;
        }
        cuts[k] = at;
    }
    std::vector<char> valid(parts, 0);
    detail::RunParts(parts, [&](std::size_t part) {
        valid[part] = IsValidUtf8(text.substr(cuts[part], cuts[part + 1] - cuts[part])) ? 1 : 0;
    });
    return std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; });
}

// The first of ';', tab or ',' outside quotes before the first line end outside quotes. Until
// the first of them only the first field has begun, so only a quote at the very start opens a
// quoted part, as the rows are read; a quote further on stands as it is.
char SeparatorOf(std::string_view text)
{
    std::size_t at = 0;
    if (text.starts_with('"')) {
        // Past the closing quote: a doubled one is a quote inside.
        for (at = 1; at < text.size(); ++at) {
            if (text[at] == '"') {
                if (at + 1 < text.size() && text[at + 1] == '"') {
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
        }
    }
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ';' || c == '\t' || c == ',') {
            return c;
        }
        if (c == '\n' || c == '\r') {
            break;
        }
    }
    return ';';
}

} // namespace

CsvContent DetectCsvFormat(std::string_view bytes, std::string_view name)
{
    if (bytes.starts_with(Utf16LittleEndianMark) || bytes.starts_with(Utf16BigEndianMark)) {
        throw OpenError(Cp1251Of("Файл ") + std::string(name) +
                        Cp1251Of(" в кодировке UTF-16 не читается; сохраните его в UTF-8"));
    }
    CsvContent csv{bytes, {}};
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        csv.text.remove_prefix(Utf8ByteOrderMark.size());
        csv.format.code = DelimitedFormat::Code::Utf8;
    } else {
        csv.format.code =
            IsValidUtf8InParts(bytes) ? DelimitedFormat::Code::Utf8 : DelimitedFormat::Code::Cp1251;
    }
    csv.format.separator = SeparatorOf(csv.text);
    return csv;
}

Table CsvRows(std::string_view bytes, std::string_view name, Progress* progress)
{
    const CsvContent csv = DetectCsvFormat(bytes, name);
    // The byte-order mark counts as read.
    if (progress != nullptr) {
        progress->Advance(bytes.size() - csv.text.size());
    }
    return ParseDelimitedRows(csv.text, csv.format, progress);
}

Table ImportCsvFile(const std::filesystem::path& file, std::string_view name, Progress* progress)
{
    if (progress != nullptr) {
        progress->SetTotal(2 * FileSizeOrZero(file));
    }
    const FileBytes bytes = ReadWholeFile(
        file, progress, [](std::size_t parts, const auto& work) { detail::RunParts(parts, work); });
    if (progress != nullptr) {
        // The size the read found, should the file have changed since it was asked.
        progress->SetTotal(progress->Done() + bytes.View().size());
    }
    return CsvRows(bytes.View(), name, progress);
}

} // namespace catalogue
