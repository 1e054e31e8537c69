#pragma once

// The layout of a recovery copy on disk.
//
// A copy is a journal file "<id>.recovery" and one base file "<id>.recovery.<generation>.base".
// The journal file begins with two header slots of HeaderSlotSize bytes; the header in force
// is the slot with a good checksum and the higher sequence number, and each new header goes
// into the other slot, so a header torn by a power cut leaves the one before it standing. A
// header names its base and the run of journal bytes that is valid (start and length); the
// writer makes every byte it names durable before it writes the header that names them.
// The journal is a run of steps, each a 4-byte length, the CRC-32 of its bytes and the bytes
// (catalogue/recovery/journal_step.h). After the identity a header ends with a byte of flags
// (bit 0: a records base's CRC-32 is in baseChecksum; bit 1: the name is not in the slot, whose
// text is then empty, but at the offset and of the length two 8-byte numbers after the flags
// give; bit 2: the table held a search's rows, whose counts and file follow as two 8-byte numbers,
// records found then records the search read, a byte telling whether the file searched is the
// origin's own and, when not, its name as a length-counted text), which a copy of an older
// version lacks (one of the previous version has no bit 2 either). A base is either the data file's
// records as they are (cloned or copied) or the rows as texts (TextsBaseMagic, the data row count,
// then five length-counted texts a row).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/recovery/file_identity.h"

namespace catalogue::recovery {

inline constexpr std::size_t HeaderSlotSize = 8192;
inline constexpr std::size_t HeaderRegionSize = 2 * HeaderSlotSize;
// A name longer than this is kept in the journal file, outside the slot (CopyHeader::nameAt).
inline constexpr std::size_t MaxNameSize = 4096;
// The longest name of a file searched that is not the origin's own a slot keeps beside a name
// of MaxNameSize and the fixed fields; a longer one is not kept (SearchedRows).
inline constexpr std::size_t MaxSearchedNameSize = HeaderSlotSize - MaxNameSize - 1024;
inline constexpr std::string_view HeaderMagic = "KLVRCPY1";
inline constexpr std::string_view TextsBaseMagic = "KLVRTXT1";
inline constexpr std::string_view CopyExtension = ".recovery";
// The step frame: the length and the CRC-32 of the step's bytes.
inline constexpr std::size_t StepFrameSize = 8;

// The table holds the rows a search found (and no undo has gone back before it): a save over
// the file searched would drop the records it did not find.
struct SearchedRows
{
    // The file searched (its bytes as the system takes them), how many of its records the
    // search found and how many it read.
    std::string file;
    std::uint64_t found = 0;
    std::uint64_t tested = 0;

    friend bool operator==(const SearchedRows&, const SearchedRows&) = default;
};

// Where the recovered work came from: the data file's name (its bytes as the system takes
// them), or none for a list that never had one, the file's identity as it was read or last
// saved, and the search whose rows the table holds, if any. A search of another file whose name
// is longer than MaxSearchedNameSize is not kept.
struct CopyOrigin
{
    bool hasName = false;
    std::string name;
    Identity identity;
    std::optional<SearchedRows> search;
};

enum class BaseKind : std::uint8_t
{
    Records = 1,
    Texts = 2,
};

struct CopyHeader
{
    std::uint64_t sequence = 0;
    std::uint64_t baseGeneration = 0;
    BaseKind baseKind = BaseKind::Records;
    std::uint64_t baseSize = 0;
    // CRC-32 of the base: always of a texts base, of a records base where `recordsChecked`
    // (a copy of the previous version has none for it, and is checked by its size and the load
    // alone).
    std::uint32_t baseChecksum = 0;
    bool recordsChecked = false;
    // Where in the journal file the origin's name lies when it is longer than MaxNameSize
    // (written before the journal of its base); 0 for a name kept in the slot.
    std::uint64_t nameAt = 0;
    // The current cell with the base, before any step.
    int baseCol = 0;
    int baseRow = 1;
    std::uint64_t journalStart = HeaderRegionSize;
    std::uint64_t journalLength = 0;
    std::uint64_t stepCount = 0;
    // The last change the copy holds, by the system clock.
    FileTime lastChange;
    CopyOrigin origin;
};

// The header as the bytes of one slot (at most HeaderSlotSize; the rest of the slot is not
// written).
std::string EncodeHeader(const CopyHeader& header);
// The header a slot holds, std::nullopt for a slot that is empty, torn or damaged. For a name
// kept outside the slot, origin.name is empty and `nameLength` (when given) tells its length;
// so is the file of a search kept as the origin's own (origin.search->file), to be filled in
// with the name.
std::optional<CopyHeader> DecodeHeader(std::string_view slot, std::uint64_t* nameLength = nullptr);

// The base file of generation `generation` of the copy `copy`.
std::filesystem::path BaseFileOf(const std::filesystem::path& copy, std::uint64_t generation);

} // namespace catalogue::recovery
