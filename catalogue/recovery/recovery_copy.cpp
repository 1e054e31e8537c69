/*
 * Keeps the work on disk as a base file and a journal, so that another run can read it back.
 * Recorded steps wait in a memory queue under queueMutex_; the base writers and Flush do the disk
 * work under writeMutex_, which guards the header, the journal's descriptor and the encoded steps.
 * BeginBase hands out a ticket, a base writer fills a file for it and PutBaseInForce publishes it;
 * Flush then appends the steps queued for that base. Bytes are made durable before the header that
 * names them, so a crash leaves either the former state or the new one.
 */
#include "catalogue/recovery/recovery_copy.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/error.h"
#include "catalogue/progress.h"
#include "catalogue/record.h"
#include "catalogue/recovery/base_rows.h"
#include "catalogue/recovery/byte_codec.h"
#include "catalogue/recovery/checksum.h"
#include "catalogue/recovery/copy_folder.h"
#include "catalogue/recovery/copy_io.h"
#include "catalogue/recovery/file_identity.h"

namespace catalogue::recovery {

namespace {

using detail::FileDescriptor;

// The least a row takes in a texts base: the lengths of its five texts.
constexpr std::size_t TextsRowLeast = std::size_t{5} * 4;

// Wall-clock time, which still means something to another process after a restart, as a monotonic
// clock would not.
FileTime Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

// A name no other copy has: the time, the process and a count within it.
std::filesystem::path NewCopyName(const std::filesystem::path& folder)
{
    static std::atomic<unsigned> count{0};
    const FileTime now = Now();
    // Process 4321 making its first copy at 12 s and 5 ns gets "12-5-4321-0" and the extension;
    // the count tells apart two made at the same instant.
    return folder / (std::to_string(now.seconds) + "-" + std::to_string(now.nanoseconds) + "-" +
                     std::to_string(::getpid()) + "-" + std::to_string(count++) +
                     std::string(CopyExtension));
}

void ThrowIfFailed(int error, const std::filesystem::path& file)
{
    if (error != 0) {
        detail::ThrowSystemError(error, file);
    }
}

// fdatasync also flushes a grown file size, without which appended bytes could not be read back;
// only metadata such as the timestamps may lag.
void SyncData(int fd, const std::filesystem::path& file)
{
    if (::fdatasync(fd) != 0) {
        detail::ThrowSystemError(errno, file);
    }
}

} // namespace

RecoveryCopy::RecoveryCopy(const std::filesystem::path& folder) : folder_(folder)
{
    MakePrivateCopyFolder(folder_);
}

std::uint64_t RecoveryCopy::BeginBase()
{
    const std::lock_guard lock(queueMutex_);
    // The new base holds the effect of these steps, so replaying them on it would apply them
    // twice.
    queue_.clear();
    // The first ticket is 1, which leaves generation 0 to mean that no base was written yet.
    return ++queuedGeneration_;
}

void RecoveryCopy::Record(JournalStep step)
{
    // Stamped when the step is done, not when it is flushed, so that the header later tells when
    // the user last worked.
    const FileTime time = Now();
    const std::lock_guard lock(queueMutex_);
    queue_.push_back({queuedGeneration_, std::move(step), time});
}

bool RecoveryCopy::UpToDate() const
{
    // Flush takes writeMutex_ and then queueMutex_; scoped_lock gets both without deadlock
    // whatever the order. The call waits while a worker is writing, since the writers hold
    // writeMutex_ throughout.
    const std::scoped_lock lock(queueMutex_, writeMutex_);
    return queue_.empty() && unflushed_.empty() && header_.baseGeneration == queuedGeneration_;
}

bool RecoveryCopy::LatestBaseWritten() const
{
    const std::scoped_lock lock(queueMutex_, writeMutex_);
    // Also true before the first BeginBase, when both sides are 0.
    return header_.baseGeneration == queuedGeneration_;
}

CopyHeader RecoveryCopy::Header() const
{
    const std::lock_guard lock(writeMutex_);
    return header_;
}

void RecoveryCopy::CreateJournal()
{
    // Made under a name no listing looks at, so that no other program can see it before it is
    // locked and holds a header; the lock goes with the file through the rename.
    const std::filesystem::path file = NewCopyName(folder_);
    std::filesystem::path made = file;
    made += ".new";
    FileDescriptor fd = detail::CreatePrivateFile(made);
    detail::TryLock(fd.Get());
    // The region of the header slots reads as zeros until a header is written; journal bytes start
    // behind it.
    if (::ftruncate(fd.Get(), static_cast<off_t>(HeaderRegionSize)) != 0) {
        const int error = errno;
        ::unlink(made.c_str());
        detail::ThrowSystemError(error, made);
    }
    // The members change only once the file is ready, so a failure above leaves fd_ unset and the
    // next base tries again under a new name.
    fd_ = std::move(fd);
    file_ = file;
    renamePending_ = true;
}

void RecoveryCopy::WriteHeader(const CopyHeader& header)
{
    const std::string slot = EncodeHeader(header);
    // Headers alternate between two slots: sequence 5 goes to the second, 6 to the first. A torn
    // write thus harms only the slot being written, and the header before it stays readable in the
    // other.
    const auto offset = static_cast<off_t>((header.sequence % 2) * HeaderSlotSize);
    ThrowIfFailed(detail::WriteAllAt(fd_.Get(), slot, offset), file_);
    SyncData(fd_.Get(), file_);
}

// Called with writeMutex_ held. The order matters: long name, header, rename of a new journal, and
// only then removal of the former base, which the former header needs until the new one is
// durable.
void RecoveryCopy::PutBaseInForce(std::uint64_t ticket, CopyHeader header)
{
    const std::uint64_t former = header_.baseGeneration;
    header.sequence = header_.sequence + 1;
    header.baseGeneration = ticket;
    // The new journal starts behind all bytes the former one may use, since a reader may still
    // fall back to the former header. With a start of 10000, 300 bytes claimed and 50 unflushed it
    // starts at 10350; a name of 400 bytes stored there moves it on to 10750.
    header.journalStart = std::max<std::uint64_t>(
        header_.journalStart + header_.journalLength + unflushed_.size(), HeaderRegionSize);
    header.nameAt = 0;
    if (header.origin.name.size() > MaxNameSize) {
        // Too long for the slot: it goes before the base's journal, durable before the header
        // that names it.
        header.nameAt = header.journalStart;
        ThrowIfFailed(
            detail::WriteAllAt(fd_.Get(), header.origin.name, static_cast<off_t>(header.nameAt)),
            file_);
        SyncData(fd_.Get(), file_);
        header.journalStart += header.origin.name.size();
    }
    header.lastChange = Now();
    WriteHeader(header);
    // Reached only when the header is durable. After a throw above, header_ is unchanged, so the
    // next attempt uses the same sequence number and slot.
    header_ = std::move(header);
    // Steps left from a failed flush belong to the former base, and the new one already contains
    // them.
    unflushed_.clear();
    unflushedSteps_ = 0;
    // Renamed only now, so that a listing never meets a journal without a header. If the rename
    // fails the flag stays set, and the next base put in force tries it again.
    if (renamePending_) {
        std::filesystem::path made = file_;
        made += ".new";
        if (::rename(made.c_str(), file_.c_str()) != 0) {
            detail::ThrowSystemError(errno, made);
        }
        renamePending_ = false;
        ThrowIfFailed(detail::SyncFolder(folder_), folder_);
    }
    // A failure here is ignored: the header in force no longer names this file, so it is only a
    // leftover.
    if (former != 0) {
        std::error_code ignored;
        std::filesystem::remove(BaseFileOf(file_, former), ignored);
    }
}

namespace {

// Opens the base file of `generation` afresh (a former attempt's leftover emptied).
FileDescriptor OpenBaseFile(const std::filesystem::path& base)
{
    std::error_code ignored;
    std::filesystem::remove(base, ignored);
    return detail::CreatePrivateFile(base);
}

// Makes the base file's bytes and its name durable.
void SyncBase(int fd, const std::filesystem::path& base)
{
    if (::fsync(fd) != 0) {
        detail::ThrowSystemError(errno, base);
    }
    // Without the folder's flush a crash could lose the file's name while the header already
    // refers to it.
    ThrowIfFailed(detail::SyncFolder(base.parent_path()), base);
}

} // namespace

bool RecoveryCopy::WriteBaseFromFile(std::uint64_t ticket, const std::filesystem::path& dataFile,
                                     const CopyOrigin& origin, int col, int row)
{
    const std::lock_guard lock(writeMutex_);
    // With base 3 in force, tickets 2 and 3 have nothing left to write: that base or a newer one
    // is there, which counts as success.
    if (ticket <= header_.baseGeneration) {
        return true;
    }
    // O_NONBLOCK keeps a FIFO at this path from hanging the open; the S_ISREG test then turns it
    // down.
    FileDescriptor source(::open(dataFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat before
    {};
    // Only a regular file of whole records, with the device and inode the table was read from, can
    // serve as the base. The test comes before the journal is made, so a refusal leaves nothing
    // behind.
    if (source.Get() < 0 || ::fstat(source.Get(), &before) != 0 || !S_ISREG(before.st_mode) ||
        before.st_size % static_cast<off_t>(RecordSize) != 0 ||
        static_cast<std::uint64_t>(before.st_dev) != origin.identity.device ||
        static_cast<std::uint64_t>(before.st_ino) != origin.identity.inode) {
        return false;
    }
    ThrowIfFailed(detail::RoomFor(folder_, static_cast<std::uint64_t>(before.st_size)), folder_);
    if (fd_.Get() < 0) {
        CreateJournal();
    }
    const std::filesystem::path base = BaseFileOf(file_, ticket);
    try {
        FileDescriptor to = OpenBaseFile(base);
        ThrowIfFailed(detail::CloneOrCopy(source.Get(), to.Get()), base);
        // The file copied must still be the one the table was read from, unchanged by the copy.
        if (!SameFile(origin.identity, ReadIdentity(dataFile))) {
            to = FileDescriptor();
            DropBase(ticket, base);
            return false;
        }
        SyncBase(to.Get(), base);
        CopyHeader header;
        // Of the copy as it is on disk, read back: a clone shares the file's blocks.
        ThrowIfFailed(detail::Crc32Of(to.Get(), header.baseChecksum), base);
        header.recordsChecked = true;
        header.baseKind = BaseKind::Records;
        header.baseSize = static_cast<std::uint64_t>(before.st_size);
        header.baseCol = col;
        header.baseRow = row;
        header.origin = origin;
        PutBaseInForce(ticket, std::move(header));
    } catch (...) {
        // Also reached when PutBaseInForce throws after the header was written; DropBase then
        // keeps the base.
        DropBase(ticket, base);
        throw;
    }
    return true;
}

void RecoveryCopy::WriteBaseFromTable(std::uint64_t ticket, const Table& table,
                                      const CopyOrigin& origin)
{
    // The result is not needed: false means that the rows were given up, which takes a change of
    // the table meanwhile, and the caller rules that out.
    BaseRows rows(table);
    WriteBaseFromRows(ticket, rows, origin);
}

bool RecoveryCopy::WriteBaseFromRows(std::uint64_t ticket, BaseRows& rows, const CopyOrigin& origin,
                                     Progress* progress)
{
    const std::lock_guard lock(writeMutex_);
    if (ticket <= header_.baseGeneration) {
        return true;
    }
    const std::optional<bool> allRecords = rows.AllRecords();
    if (!allRecords) {
        return false;
    }
    // At least what the base takes: a record a row, or five texts' lengths a row.
    const std::uint64_t least =
        static_cast<std::uint64_t>(rows.DataRows()) * (*allRecords ? RecordSize : TextsRowLeast);
    // For 1000 rows kept as texts this asks for 1000 * 20 = 20000 bytes. The texts themselves come
    // on top, so a write can still run out of space later.
    ThrowIfFailed(detail::RoomFor(folder_, least), folder_);
    if (fd_.Get() < 0) {
        CreateJournal();
    }
    const std::filesystem::path base = BaseFileOf(file_, ticket);
    try {
        return WriteRowsInto(ticket, base, rows, *allRecords, origin, progress);
    } catch (...) {
        DropBase(ticket, base);
        throw;
    }
}

// Writes the base part by part, so that it need not be in memory as a whole. Called with
// writeMutex_ held; on a throw the caller drops the file.
bool RecoveryCopy::WriteRowsInto(std::uint64_t ticket, const std::filesystem::path& base,
                                 BaseRows& rows, bool allRecords, const CopyOrigin& origin,
                                 Progress* progress)
{
    FileDescriptor to = OpenBaseFile(base);
    std::string part;
    // A texts base opens with its magic and row count, which go out with the first part; a records
    // base has no such prefix.
    if (!allRecords) {
        part = TextsBaseMagic;
        PutU32(part, static_cast<std::uint32_t>(rows.DataRows()));
    }
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    for (;;) {
        const BaseRows::Part taken = rows.TakePart(allRecords, part);
        if (taken == BaseRows::Part::GivenUp) {
            to = FileDescriptor();
            DropBase(ticket, base);
            return false;
        }
        ThrowIfFailed(detail::WriteAllAt(to.Get(), part, static_cast<off_t>(size)), base);
        // Each part continues the checksum of those before, and `size` doubles as the next offset:
        // parts of 100 and 40 bytes go to 0 and 100 and give a size of 140.
        crc = Crc32(part, crc);
        size += part.size();
        if (progress != nullptr) {
            progress->Advance(part.size());
        }
        part.clear();
        // Tested after the write, because the call that reports the end may also have delivered
        // bytes.
        if (taken == BaseRows::Part::Finished) {
            break;
        }
    }
    SyncBase(to.Get(), base);
    CopyHeader header;
    header.baseKind = allRecords ? BaseKind::Records : BaseKind::Texts;
    header.baseSize = size;
    header.baseChecksum = crc;
    header.recordsChecked = allRecords;
    header.baseCol = rows.Col();
    header.baseRow = rows.Row();
    header.origin = origin;
    PutBaseInForce(ticket, std::move(header));
    return true;
}

void RecoveryCopy::DropBase(std::uint64_t ticket, const std::filesystem::path& base)
{
    if (header_.baseGeneration == ticket) {
        // In force already (only the journal's rename or its folder's flush failed).
        return;
    }
    ::unlink(base.c_str());
    // With an earlier base in force the journal still serves that one and stays. Otherwise
    // clearing fd_ makes the next base create a new journal.
    if (header_.baseGeneration == 0 && renamePending_) {
        // A journal that never held a header is no copy: it goes too.
        std::filesystem::path made = file_;
        made += ".new";
        ::unlink(made.c_str());
        fd_ = FileDescriptor();
        renamePending_ = false;
    }
}

// Called with writeMutex_ held; queueMutex_ is taken only for the encoding, so that Record does
// not wait for the disk.
void RecoveryCopy::TakeQueuedSteps(std::uint64_t generation)
{
    const std::lock_guard lock(queueMutex_);
    std::size_t taken = 0;
    // Generations never fall along the queue, so the loop can stop at the first newer step. With
    // base 2 in force, steps of generation 3 stay queued until base 3 is.
    for (; taken < queue_.size() && queue_[taken].generation <= generation; ++taken) {
        QueuedStep& queued = queue_[taken];
        if (queued.generation < generation) {
            continue;
        }
        std::string bytes;
        EncodeStep(queued.step, bytes);
        // Each step is framed by its length and its own checksum, so a reader can tell where the
        // good steps end. A step of 20 bytes takes 28.
        PutU32(unflushed_, static_cast<std::uint32_t>(bytes.size()));
        PutU32(unflushed_, Crc32(bytes));
        unflushed_ += bytes;
        ++unflushedSteps_;
        unflushedTime_ = queued.time;
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void RecoveryCopy::Flush()
{
    const std::lock_guard lock(writeMutex_);
    if (header_.baseGeneration == 0) {
        return;
    }
    TakeQueuedSteps(header_.baseGeneration);
    // Steps kept from a failed flush count too, so a retry writes them even when nothing new was
    // queued.
    if (unflushed_.empty()) {
        return;
    }
    // With a start of 10000 and 300 bytes claimed the steps go to 10300. A retry after a failure
    // writes at the same place, as the claimed length has not moved.
    const auto end = static_cast<off_t>(header_.journalStart + header_.journalLength);
    if (const int error = detail::WriteAllAt(fd_.Get(), unflushed_, end); error != 0) {
        // What was written past the steps claimed gives its blocks back; no header names it.
        [[maybe_unused]] const int ignored = ::ftruncate(fd_.Get(), end);
        detail::ThrowSystemError(error, file_);
    }
    // The steps must be on disk before a header claims them; a crash in between leaves the former
    // header, which ignores them.
    SyncData(fd_.Get(), file_);
    CopyHeader header = header_;
    header.sequence += 1;
    header.journalLength += unflushed_.size();
    header.stepCount += unflushedSteps_;
    header.lastChange = unflushedTime_;
    WriteHeader(header);
    header_ = std::move(header);
    unflushed_.clear();
    unflushedSteps_ = 0;
}

void RecoveryCopy::Remove()
{
    const std::lock_guard lock(writeMutex_);
    if (fd_.Get() < 0) {
        return;
    }
    // The journal goes before its base, so that no journal is left naming a base already deleted.
    std::filesystem::path made = file_;
    made += renamePending_ ? ".new" : "";
    ::unlink(made.c_str());
    if (header_.baseGeneration != 0) {
        ::unlink(BaseFileOf(file_, header_.baseGeneration).c_str());
    }
    // Closing releases the lock, and comes after the names are gone so that no other program can
    // claim the copy in between.
    fd_ = FileDescriptor();
    // Back to generation 0, so Flush does nothing until a new base is written. The ticket count is
    // not reset, and later tickets go on rising.
    header_ = CopyHeader();
    unflushed_.clear();
    unflushedSteps_ = 0;
}

} // namespace catalogue::recovery
