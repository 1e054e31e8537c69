#include "catalogue/recovery/recovered_copy.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/data_file.h"
#include "catalogue/file/memory_room.h"
#include "catalogue/file/own_file.h"
#include "catalogue/file/record_layout.h"
#include "catalogue/recovery/byte_codec.h"
#include "catalogue/recovery/checksum.h"
#include "catalogue/recovery/copy_folder.h"
#include "catalogue/recovery/copy_io.h"
#include "catalogue/recovery/journal_step.h"

namespace catalogue::recovery {

namespace {

using catalogue::detail::OpenOwnFile;
using catalogue::detail::OwnFile;
using detail::FileDescriptor;

// `file` opened as a file of ours (catalogue/file/own_file.h); another's, or anything but a
// regular file, gives nothing.
FileDescriptor OpenOwnCopyFile(const std::filesystem::path& file)
{
    OwnFile found = OwnFile::Missing;
    FileDescriptor fd = OpenOwnFile(file, O_RDONLY, found);
    if (found == OwnFile::NotOurs) {
        throw UnusableCopy("the copy is not a private file of this user");
    }
    if (found != OwnFile::Opened) {
        detail::ThrowSystemError(found == OwnFile::Missing ? ENOENT : EIO, file);
    }
    return fd;
}

// Up to `length` bytes of `fd` from `offset`, fewer where the file ends or a read fails.
std::string ReadAt(int fd, std::uint64_t offset, std::uint64_t length)
{
    // Sized for the full request and cut to what was read at the end, so callers detect a short
    // read by comparing sizes.
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
        // A signal interrupted the read before it delivered anything, so the same range is tried
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// Reads the name of `length` bytes that `header` keeps outside its slot into its origin;
// false when the file does not hold it.
bool ReadLongName(int fd, std::uint64_t length, CopyHeader& header)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || header.nameAt > static_cast<std::uint64_t>(st.st_size) ||
        length > static_cast<std::uint64_t>(st.st_size) - header.nameAt) {
        return false;
    }
    header.origin.name = ReadAt(fd, header.nameAt, length);
    // A search of the origin's own file names it as the origin does.
    if (header.origin.search && header.origin.search->file.empty()) {
        header.origin.search->file = header.origin.name;
    }
    return header.origin.name.size() == length;
}

// The header in force: the good slot with the higher sequence. `tornSlot`, when given, tells
// whether the other slot began a header that does not read back: the last header written,
// torn, so that the one in force is the one before it.
std::optional<CopyHeader> ReadHeader(int fd, bool* tornSlot = nullptr)
{
    const std::string region = ReadAt(fd, 0, HeaderRegionSize);
    std::optional<CopyHeader> best;
    bool torn = false;
    for (std::size_t slot = 0; slot * HeaderSlotSize < region.size(); ++slot) {
        const std::string_view bytes =
            std::string_view(region).substr(slot * HeaderSlotSize, HeaderSlotSize);
        std::uint64_t nameLength = 0;
        std::optional<CopyHeader> header = DecodeHeader(bytes, &nameLength);
        if (header && header->nameAt != 0 && !ReadLongName(fd, nameLength, *header)) {
            header.reset();
        }
        torn = torn || (!header && bytes.starts_with(HeaderMagic));
        if (header && (!best || header->sequence > best->sequence)) {
            best = std::move(header);
        }
    }
    if (tornSlot != nullptr) {
        *tornSlot = torn;
    }
    return best;
}

// The size of the open file `fd`, 0 where it cannot be told.
std::uint64_t SizeOf(int fd)
{
    struct stat st
    {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The memory a read of a copy takes at most: the journal's bytes, and for a records base its
// rows; for a texts base of `textsRows` rows its bytes twice (read, then in the rows' texts) and
// each row's own.
std::uint64_t ReadNeed(const CopyHeader& header, std::uint64_t textsRows = 0)
{
    std::uint64_t need = header.journalLength;
    if (header.baseKind == BaseKind::Records) {
        need += header.baseSize / RecordSize * Table::BytesPerRow;
    } else {
        need += 2 * header.baseSize + textsRows * (Table::BytesPerRow + sizeof(RowTexts));
    }
    return need;
}

// Asks the memory budget for `need`, once the lengths it is figured from are known to be the
// files' own.
void RequireRoomToRead(std::uint64_t need)
{
    try {
        RequireMemory(need);
    } catch (const OpenError&) {
        throw CopyTooLarge("the copy does not fit in memory");
    }
}

// The rows a texts base says it holds, no more than its bytes can hold (five texts' lengths a
// row); 0 for one too short to say.
std::uint64_t TextsRows(int fd, std::uint64_t size)
{
    const std::string start = ReadAt(fd, 0, TextsBaseMagic.size() + 4);
    ByteReader in(start);
    std::string_view magic;
    std::uint32_t rows = 0;
    if (!in.Bytes(TextsBaseMagic.size(), magic) || !in.U32(rows)) {
        return 0;
    }
    return std::min<std::uint64_t>(rows, size / 20);
}

void ReadTextsBase(const std::filesystem::path& base, const CopyHeader& header, Table& table)
{
    OwnFile found = OwnFile::Missing;
    const FileDescriptor fd = OpenOwnFile(base, O_RDONLY, found);
    if (found != OwnFile::Opened || SizeOf(fd.Get()) != header.baseSize) {
        throw UnusableCopy("the base of the copy is missing or damaged");
    }
    RequireRoomToRead(ReadNeed(header, TextsRows(fd.Get(), header.baseSize)));
    const std::string bytes = ReadAt(fd.Get(), 0, header.baseSize);
    if (bytes.size() != header.baseSize || Crc32(bytes) != header.baseChecksum) {
        throw UnusableCopy("the base of the copy is missing or damaged");
    }
    ByteReader in(bytes);
    std::string_view magic;
    std::uint32_t rows = 0;
    if (!in.Bytes(TextsBaseMagic.size(), magic) || magic != TextsBaseMagic || !in.U32(rows)) {
        throw UnusableCopy("the base of the copy is damaged");
    }
    table.Reserve(static_cast<int>(std::min<std::uint64_t>(rows, in.Left() / 20)) + 1);
    for (std::uint32_t r = 0; r < rows; ++r) {
        RowTexts texts;
        if (!in.Row(texts)) {
            throw UnusableCopy("the base of the copy is damaged");
        }
        table.Append(std::move(texts));
    }
    if (!in.AtEnd()) {
        throw UnusableCopy("the base of the copy is damaged");
    }
}

void ReadRecordsBase(const std::filesystem::path& base, const CopyHeader& header, Table& table)
{
    // Checked as ours before it is read by its name: in the private folder no other user can
    // put another file under it meanwhile.
    OwnFile found = OwnFile::Missing;
    const FileDescriptor fd = OpenOwnFile(base, O_RDONLY, found);
    struct stat st
    {};
    if (found != OwnFile::Opened || ::fstat(fd.Get(), &st) != 0 ||
        static_cast<std::uint64_t>(st.st_size) != header.baseSize) {
        throw UnusableCopy("the base of the copy is missing or damaged");
    }
    std::uint32_t crc = 0;
    if (header.recordsChecked &&
        (detail::Crc32Of(fd.Get(), crc) != 0 || crc != header.baseChecksum)) {
        throw UnusableCopy("the base of the copy is damaged");
    }
    RequireRoomToRead(ReadNeed(header));
    try {
        Load(base, table);
    } catch (const OpenError& error) {
        if (std::string_view(error.what()) == OutOfMemoryMessage) {
            throw CopyTooLarge("the copy does not fit in memory");
        }
        throw UnusableCopy("the base of the copy cannot be read");
    } catch (const Error&) {
        throw UnusableCopy("the base of the copy cannot be read");
    }
}

Table ReadBase(const std::filesystem::path& file, const CopyHeader& header)
{
    Table table;
    // Row 0 must stand before the base is loaded, because the captions go there and data rows
    // start at 1.
    table.SetRowCount(1);
    const std::filesystem::path base = BaseFileOf(file, header.baseGeneration);
    if (header.baseKind == BaseKind::Texts) {
        ReadTextsBase(base, header, table);
    } else {
        ReadRecordsBase(base, header, table);
    }
    table.PrintHeader();
    try {
        table.SetCurrent(header.baseCol, header.baseRow);
    } catch (const std::out_of_range&) {
        // A cell that does not fit: the table's own stands.
    }
    return table;
}

// Does the journal's steps to `table` up to the first that does not read back whole or does
// not fit; returns whether every step the header claims was done.
bool ReplayJournal(int fd, const CopyHeader& header, Table& table)
{
    const std::string journal = ReadAt(fd, header.journalStart, header.journalLength);
    ByteReader in(journal);
    std::uint64_t done = 0;
    while (!in.AtEnd()) {
        std::uint32_t length = 0;
        std::uint32_t crc = 0;
        std::string_view bytes;
        // Each entry is a length, a checksum and that many bytes. The checksum is compared before
        // decoding, so a half-written entry ends the replay with the earlier steps kept.
        if (!in.U32(length) || !in.U32(crc) || !in.Bytes(length, bytes) || Crc32(bytes) != crc) {
            return false;
        }
        const std::optional<JournalStep> step = DecodeStep(bytes);
        if (!step || !ApplyStep(*step, table)) {
            return false;
        }
        ++done;
    }
    // A journal cut exactly between two entries replays without an error; the length and the step
    // count from the header reveal the loss.
    return journal.size() == header.journalLength && done == header.stepCount;
}

} // namespace

namespace {

RecoveredWork ReadOpenCopy(int fd, const std::filesystem::path& file)
{
    bool tornSlot = false;
    const std::optional<CopyHeader> header = ReadHeader(fd, &tornSlot);
    if (!header) {
        throw UnusableCopy("the copy has no readable header");
    }
    // Steps claimed past the file's end are lost (a file cut short): those before them are
    // replayed, and the copy is partial. No more is read, or made room for, than the file holds.
    const std::uint64_t size = SizeOf(fd);
    CopyHeader held = *header;
    held.journalLength =
        held.journalStart > size
            ? 0
            : std::min<std::uint64_t>(held.journalLength, size - held.journalStart);
    RecoveredWork work{ReadBase(file, held), header->origin, header->lastChange, false};
    // The changes the torn header claimed are lost too.
    work.partial = !ReplayJournal(fd, held, work.table) ||
                   held.journalLength != header->journalLength || tornSlot;
    return work;
}

} // namespace

RecoveredWork ReadRecoveryCopy(const std::filesystem::path& file)
{
    const FileDescriptor fd = OpenOwnCopyFile(file);
    return ReadOpenCopy(fd.Get(), file);
}

namespace {

bool IsCopyName(const std::filesystem::path& file)
{
    // Only the last suffix counts, so a journal still under its temporary name ending in .new is
    // not listed.
    return file.extension() == CopyExtension;
}

// The copy as a listing finds it, if its lock is free.
std::optional<FoundCopy> Examine(const std::filesystem::path& file)
{
    OwnFile opened = OwnFile::Missing;
    const FileDescriptor fd = OpenOwnFile(file, O_RDONLY, opened);
    struct stat st
    {};
    if (opened != OwnFile::Opened || !detail::TryLock(fd.Get()) || ::fstat(fd.Get(), &st) != 0) {
        return std::nullopt;
    }
    FoundCopy found{file, ReadHeader(fd.Get()), {}};
    found.lastChange = found.header ? found.header->lastChange
                                    : FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                               static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    return found;
}

} // namespace

std::vector<FoundCopy> ListRecoveryCopies(const std::filesystem::path& folder)
{
    std::vector<FoundCopy> copies;
    if (!IsPrivateCopyFolder(folder)) {
        return copies;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (IsCopyName(it->path())) {
            if (std::optional<FoundCopy> found = Examine(it->path())) {
                copies.push_back(std::move(*found));
            }
        }
    }
    std::sort(copies.begin(), copies.end(), [](const FoundCopy& a, const FoundCopy& b) {
        return std::pair(a.lastChange.seconds, a.lastChange.nanoseconds) >
               std::pair(b.lastChange.seconds, b.lastChange.nanoseconds);
    });
    return copies;
}

namespace {

// Whether a running program holds the file `file` (its lock), or `file` names a journal that
// is not held and whose header names the base of `generation`.
bool HeldOrNamesBase(const std::filesystem::path& file, std::optional<std::uint64_t> generation)
{
    OwnFile found = OwnFile::Missing;
    const FileDescriptor fd = OpenOwnFile(file, O_RDONLY, found);
    if (found == OwnFile::Missing) {
        return false;
    }
    if (found != OwnFile::Opened || !detail::TryLock(fd.Get())) {
        // Held, or not ours to judge: left alone.
        return true;
    }
    if (!generation) {
        return false;
    }
    const std::optional<CopyHeader> header = ReadHeader(fd.Get());
    return header && header->baseGeneration == *generation;
}

// The generation of a base named "<journal>.<generation>.base", and the journal's name.
std::optional<std::uint64_t> BaseGeneration(const std::string& name, std::string& journal)
{
    const std::string suffix = ".base";
    const std::size_t copy = name.rfind(std::string(CopyExtension) + ".");
    if (!name.ends_with(suffix) || copy == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t digits = copy + CopyExtension.size() + 1;
    const std::string number = name.substr(digits, name.size() - suffix.size() - digits);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 19) {
        return std::nullopt;
    }
    journal = name.substr(0, digits - 1);
    return std::stoull(number);
}

} // namespace

void RemoveLeftovers(const std::filesystem::path& folder)
{
    if (!IsPrivateCopyFolder(folder)) {
        return;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::string journal;
        bool leftover = false;
        if (name.ends_with(std::string(CopyExtension) + ".new")) {
            // A journal that never held a header, its program gone.
            leftover = !HeldOrNamesBase(it->path(), std::nullopt);
        } else if (const std::optional<std::uint64_t> generation = BaseGeneration(name, journal)) {
            // A base its journal does not name, nor a journal still being made.
            leftover = !HeldOrNamesBase(folder / journal, generation) &&
                       !HeldOrNamesBase(folder / (journal + ".new"), std::nullopt);
        }
        if (leftover) {
            catalogue::detail::RemoveOwnFile(it->path());
        }
    }
}

std::optional<ClaimedCopy> ClaimedCopy::Claim(const std::filesystem::path& file)
{
    OwnFile found = OwnFile::Missing;
    FileDescriptor fd = OpenOwnFile(file, O_RDONLY, found);
    if (found != OwnFile::Opened || !detail::TryLock(fd.Get())) {
        return std::nullopt;
    }
    return ClaimedCopy(file, std::move(fd));
}

RecoveredWork ClaimedCopy::Read() const
{
    return ReadOpenCopy(fd_.Get(), file_);
}

void ClaimedCopy::Remove()
{
    ::unlink(file_.c_str());
    // Every base whose name goes with the copy's, a former attempt's among them.
    const std::string prefix = file_.filename().string() + ".";
    const std::filesystem::path folder =
        file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".base")) {
            catalogue::detail::RemoveOwnFile(it->path());
        }
    }
    fd_ = FileDescriptor();
}

} // namespace catalogue::recovery
