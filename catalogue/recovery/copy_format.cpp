/*
 * Turns a copy's header into the bytes of one slot and back. Encoding builds the body field by
 * field, then frames it with the magic, the length and a checksum; decoding proves the frame
 * before it reads a field. Each Get function reads in exactly the order its Put function writes,
 * so the two must change together. What was added later stands after the identity, announced by
 * flag bits, which lets a shorter, older body still be read.
 */
#include "catalogue/recovery/copy_format.h"

#include "catalogue/recovery/byte_codec.h"
#include "catalogue/recovery/checksum.h"

namespace catalogue::recovery {

namespace {

constexpr std::uint8_t RecordsCheckedFlag = 1;
constexpr std::uint8_t NameOutsideFlag = 2;
constexpr std::uint8_t SearchedRowsFlag = 4;

// Whether the search of `origin` is kept in the header: not one of another file whose name
// the slot cannot hold.
bool KeepsSearch(const CopyOrigin& origin)
{
    // The origin's own name costs the slot a single byte, so its length does not matter here;
    // another name may have at most 8192 - 4096 - 1024 = 3072 bytes.
    return origin.search && (origin.search->file == origin.name ||
                             origin.search->file.size() <= MaxSearchedNameSize);
}

void PutSearch(std::string& out, const CopyOrigin& origin)
{
    const SearchedRows& search = *origin.search;
    PutU64(out, search.found);
    PutU64(out, search.tested);
    const bool sameFile = search.file == origin.name;
    PutU8(out, sameFile ? 1 : 0);
    if (!sameFile) {
        PutText(out, search.file);
    }
}

// `sameFile` tells a search of the origin's own file, whose name the caller fills in.
bool GetSearch(ByteReader& in, SearchedRows& search, bool& sameFile)
{
    std::uint8_t same = 0;
    const bool read = in.U64(search.found) && in.U64(search.tested) && in.U8(same) && same <= 1;
    sameFile = same == 1;
    // Another file's name must not be empty, and a marker above 1 was refused before: either means
    // the bytes are not what PutSearch writes for a named file.
    return read && (sameFile || (in.Text(search.file) && !search.file.empty()));
}

void PutTime(std::string& out, const FileTime& time)
{
    PutI64(out, time.seconds);
    PutI64(out, time.nanoseconds);
}

bool GetTime(ByteReader& in, FileTime& time)
{
    return in.I64(time.seconds) && in.I64(time.nanoseconds);
}

void PutIdentity(std::string& out, const Identity& identity)
{
    PutU8(out, identity.exists ? 1 : 0);
    PutU64(out, identity.device);
    PutU64(out, identity.inode);
    PutI64(out, identity.size);
    PutTime(out, identity.modified);
    PutTime(out, identity.changed);
    PutTime(out, identity.readAt);
    PutU8(out, identity.hasContentHash ? 1 : 0);
    // Written even when hasContentHash is false, so that the fields after the identity do not
    // shift.
    PutU64(out, identity.contentHash);
}

bool GetIdentity(ByteReader& in, Identity& identity)
{
    std::uint8_t exists = 0;
    std::uint8_t hashed = 0;
    // Reading stops at the first field that fails; the rest keep their defaults, and the caller
    // drops the header on false.
    const bool read = in.U8(exists) && in.U64(identity.device) && in.U64(identity.inode) &&
                      in.I64(identity.size) && GetTime(in, identity.modified) &&
                      GetTime(in, identity.changed) && GetTime(in, identity.readAt) &&
                      in.U8(hashed) && in.U64(identity.contentHash);
    identity.exists = exists != 0;
    identity.hasContentHash = hashed != 0;
    return read;
}

void PutBody(std::string& out, const CopyHeader& header)
{
    PutU64(out, header.sequence);
    PutU64(out, header.baseGeneration);
    PutU8(out, static_cast<std::uint8_t>(header.baseKind));
    PutU64(out, header.baseSize);
    PutU32(out, header.baseChecksum);
    PutI32(out, header.baseCol);
    PutI32(out, header.baseRow);
    PutU64(out, header.journalStart);
    PutU64(out, header.journalLength);
    PutU64(out, header.stepCount);
    PutTime(out, header.lastChange);
    // A name of 5000 bytes at offset 16384 is written as an empty text here, with NameOutsideFlag
    // set and the numbers 16384 and 5000 after the flags.
    const bool nameOutside = header.nameAt != 0;
    PutU8(out, header.origin.hasName ? 1 : 0);
    PutText(out, nameOutside ? std::string_view() : std::string_view(header.origin.name));
    PutIdentity(out, header.origin.identity);
    // Decided once for both the flag and the fields it announces; if they disagreed, GetBody would
    // refuse the body or misread it.
    const bool search = KeepsSearch(header.origin);
    PutU8(out, static_cast<std::uint8_t>((header.recordsChecked ? RecordsCheckedFlag : 0) |
                                         (nameOutside ? NameOutsideFlag : 0) |
                                         (search ? SearchedRowsFlag : 0)));
    if (nameOutside) {
        PutU64(out, header.nameAt);
        PutU64(out, header.origin.name.size());
    }
    if (search) {
        PutSearch(out, header.origin);
    }
}

bool GetBody(ByteReader& in, CopyHeader& header, std::uint64_t& nameLength, bool& searchedOwnFile)
{
    std::uint8_t kind = 0;
    std::uint8_t hasName = 0;
    const bool read =
        in.U64(header.sequence) && in.U64(header.baseGeneration) && in.U8(kind) &&
        in.U64(header.baseSize) && in.U32(header.baseChecksum) && in.I32(header.baseCol) &&
        in.I32(header.baseRow) && in.U64(header.journalStart) && in.U64(header.journalLength) &&
        in.U64(header.stepCount) && GetTime(in, header.lastChange) && in.U8(hasName) &&
        in.Text(header.origin.name) && GetIdentity(in, header.origin.identity);
    // The flags, absent from a copy of the previous version.
    std::uint8_t flags = 0;
    // A body that ends right after the identity is whole, with flags left 0; otherwise the flags
    // byte has to be there.
    bool ended = read && (in.AtEnd() || in.U8(flags));
    header.recordsChecked = (flags & RecordsCheckedFlag) != 0;
    nameLength = header.origin.name.size();
    if (ended && (flags & NameOutsideFlag) != 0) {
        // An offset of 0 is refused, because nameAt 0 means the name is in the slot and the
        // missing name would go unnoticed.
        ended = in.U64(header.nameAt) && in.U64(nameLength) && header.nameAt != 0;
    }
    searchedOwnFile = false;
    if (ended && (flags & SearchedRowsFlag) != 0) {
        ended = GetSearch(in, header.origin.search.emplace(), searchedOwnFile);
    }
    // Bytes left over make the header invalid, so fields this reader does not know are never
    // skipped silently.
    ended = ended && in.AtEnd();
    // The enum's underlying type is fixed to a byte, so casting an unknown kind is well defined;
    // the return below then lets only 1 and 2 through.
    header.baseKind = static_cast<BaseKind>(kind);
    header.origin.hasName = hasName != 0;
    // A journal starting below 16384 would overlap the two header slots.
    return ended && (kind == 1 || kind == 2) && header.journalStart >= HeaderRegionSize;
}

} // namespace

std::string EncodeHeader(const CopyHeader& header)
{
    std::string body;
    PutBody(body, header);
    std::string slot;
    // The 8 is the 4-byte length and the 4-byte checksum.
    slot.reserve(HeaderMagic.size() + 8 + body.size());
    slot.append(HeaderMagic.data(), HeaderMagic.size());
    PutU32(slot, static_cast<std::uint32_t>(body.size()));
    slot.append(body.data(), body.size());
    // The checksum is computed before it is appended, so it covers the magic, the length and the
    // body but not itself.
    PutU32(slot, Crc32(slot));
    return slot;
}

std::optional<CopyHeader> DecodeHeader(std::string_view slot, std::uint64_t* nameLength)
{
    ByteReader in(slot);
    std::string_view magic;
    std::uint32_t length = 0;
    std::string_view body;
    std::uint32_t crc = 0;
    if (!in.Bytes(HeaderMagic.size(), magic) || magic != HeaderMagic || !in.U32(length) ||
        !in.Bytes(length, body) || !in.U32(crc)) {
        return std::nullopt;
    }
    // The same range EncodeHeader summed: for a body of 300 bytes, 8 + 4 + 300 = 312. Slot bytes
    // past the checksum are not looked at, so remains of a longer, earlier header do no harm.
    if (Crc32(slot.substr(0, HeaderMagic.size() + 4 + length)) != crc) {
        return std::nullopt;
    }
    CopyHeader header;
    ByteReader bodyIn(body);
    std::uint64_t longName = 0;
    bool searchedOwnFile = false;
    if (!GetBody(bodyIn, header, longName, searchedOwnFile)) {
        return std::nullopt;
    }
    // The flag is true only when GetBody has created the search, so the dereference holds.
    if (searchedOwnFile) {
        // Empty for a name kept outside the slot, which its reader fills in.
        header.origin.search->file = header.origin.name;
    }
    if (nameLength != nullptr) {
        *nameLength = longName;
    }
    return header;
}

std::filesystem::path BaseFileOf(const std::filesystem::path& copy, std::uint64_t generation)
{
    // Appending with += adds no path separator: "a.recovery" of generation 3 gives
    // "a.recovery.3.base" in the same folder.
    std::filesystem::path base = copy;
    base += ".";
    base += std::to_string(generation);
    base += ".base";
    return base;
}

} // namespace catalogue::recovery
