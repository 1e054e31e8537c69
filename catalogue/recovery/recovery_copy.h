#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/file/file_descriptor.h"
#include "catalogue/recovery/copy_format.h"
#include "catalogue/recovery/journal_step.h"

namespace catalogue {
class Progress;
}

namespace catalogue::recovery {

class BaseRows;

// The recovery copy of the work of one running program: a base and a journal of the steps
// since (catalogue/recovery/copy_format.h), locked for as long as the object lives so that no
// other program offers or takes it. The file comes into being with the first base; the object
// going away (an end of the program, clean or not) leaves it, Remove deletes it.
//
// Two threads share it. The window's thread marks where a new base stands (BeginBase) and
// records each step as it is done (Record): both only queue, in memory, at the cost of moving
// the step. A worker then writes the base (WriteBaseFrom...) and the queued steps (Flush); these
// block, one at a time, and throw Error on a failure, the copy then claiming exactly what it
// claimed before and keeping nothing of what the failed write made: a base not put in force is
// removed, with a journal that never held a header, and journal bytes past the steps claimed
// are cut off. A base is not begun when the folder's file system lacks the room it takes at
// least ("Disk full").
class RecoveryCopy
{
public:
    // A copy to be kept in `folder`, which is made (0700) when missing; its file is made by the
    // first base. Throws SharedCopyFolder for a folder not private to the user
    // (catalogue/recovery/copy_folder.h), Error for one that cannot be made.
    explicit RecoveryCopy(const std::filesystem::path& folder);
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;
    ~RecoveryCopy() = default;

    // The copy's journal file (there once a base is written).
    const std::filesystem::path& File() const { return file_; }

    // Window thread. The table as it stands now is to be the next base (a search, Create, Open,
    // an undo or redo of a search, a first change): steps recorded before this are dropped,
    // steps recorded after wait for that base. Returns the ticket to write it with.
    std::uint64_t BeginBase();
    // Window thread. `step` was just done to the table.
    void Record(JournalStep step);

    // Worker. Writes the base of `ticket` from the file `dataFile`, whose records must be
    // exactly the table's data rows as they were when BeginBase gave the ticket: cloned where
    // the file system can, else copied. Returns false, writing nothing, when the file is not
    // the one `origin.identity` remembers (it changed since it was read) or it cannot be read;
    // the caller then writes the base from the table. `col`, `row` is the current cell.
    bool WriteBaseFromFile(std::uint64_t ticket, const std::filesystem::path& dataFile,
                           const CopyOrigin& origin, int col, int row);
    // Worker. Writes the base of `ticket` from `rows`, made on the window's thread when
    // BeginBase gave the ticket: its records as they are when every data row is kept as one,
    // else every row as its texts. Returns false, putting nothing in force, when `rows` was
    // given up meanwhile (the table changed where the worker had not read it yet). Each part
    // written is told to `progress` (bytes), when set.
    bool WriteBaseFromRows(std::uint64_t ticket, BaseRows& rows, const CopyOrigin& origin,
                           Progress* progress = nullptr);
    // Worker. WriteBaseFromRows of `table` as it is, which nothing changes meanwhile.
    void WriteBaseFromTable(std::uint64_t ticket, const Table& table, const CopyOrigin& origin);
    // Worker. Makes the steps recorded so far on the base written durable, then claims them.
    // Does nothing before the first base.
    void Flush();

    // Whether every step recorded has been flushed and the latest base written.
    bool UpToDate() const;
    // Whether the latest base BeginBase asked for is the one in force.
    bool LatestBaseWritten() const;
    // The header in force (sequence 0 before the first base).
    CopyHeader Header() const;

    // Deletes the copy (the table was saved, the work given up, a clean exit).
    void Remove();

private:
    struct QueuedStep
    {
        std::uint64_t generation;
        JournalStep step;
        FileTime time;
    };

    // What the base writers share, once the base file is durable.
    void PutBaseInForce(std::uint64_t ticket, CopyHeader header);
    bool WriteRowsInto(std::uint64_t ticket, const std::filesystem::path& base, BaseRows& rows,
                       bool allRecords, const CopyOrigin& origin, Progress* progress);
    // A base of `ticket` at `base` that was not put in force goes, and with it a journal that
    // never held a header.
    void DropBase(std::uint64_t ticket, const std::filesystem::path& base);
    void WriteHeader(const CopyHeader& header);
    void CreateJournal();
    void TakeQueuedSteps(std::uint64_t generation);

    std::filesystem::path folder_;
    std::filesystem::path file_;

    mutable std::mutex queueMutex_;
    std::vector<QueuedStep> queue_;
    std::uint64_t queuedGeneration_ = 0;

    mutable std::mutex writeMutex_;
    catalogue::detail::FileDescriptor fd_;
    // The journal is still under its first name, "<file>.new".
    bool renamePending_ = false;
    CopyHeader header_;
    // Encoded steps of the base in force not yet claimed, kept over a failed flush.
    std::string unflushed_;
    std::uint64_t unflushedSteps_ = 0;
    FileTime unflushedTime_;
};

} // namespace catalogue::recovery
