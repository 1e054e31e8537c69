#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "catalogue/error.h"
#include "catalogue/file/file_descriptor.h"
#include "catalogue/recovery/copy_format.h"
#include "catalogue/table.h"

namespace catalogue::recovery {

// A copy that gives no table at all: no header, no base, or a base damaged. what() says which,
// in English, for the record; the window words its own message.
class UnusableCopy : public Error
{
public:
    using Error::Error;
};

// A copy whose reading needs more memory than the process may still use (MemoryRoom): it is
// kept for a start with more room, or deleted if the user says so.
class CopyTooLarge : public Error
{
public:
    using Error::Error;
};

// The work a copy gives back.
struct RecoveredWork
{
    // The table as of the last step that reads back whole: rows, order and texts byte for
    // byte, the header captions in row 0, the current cell where it was.
    Table table;
    CopyOrigin origin;
    FileTime lastChange;
    // Whether steps the copy claims were damaged or missing, so that the table stands before
    // the first of them, or the newer header slot was torn, so that the older one was read.
    bool partial = false;
};

// Reads the copy `file` (its journal file). The journal and its base are read only when they
// are private files of this user (catalogue/file/own_file.h). Every length the header gives is
// checked against the file's real size first, and the memory the read takes against the room
// there is (MemoryRoom) before anything is read. Throws UnusableCopy when it gives nothing
// (another's file, a length beyond its file among them), CopyTooLarge when it does not fit in
// memory, Error for a file that cannot be read (its errno's message).
RecoveredWork ReadRecoveryCopy(const std::filesystem::path& file);

// A copy whose program is no longer running, as a listing finds it.
struct FoundCopy
{
    std::filesystem::path file;
    // Its header; std::nullopt for a copy without a good one, which gives nothing.
    std::optional<CopyHeader> header;
    // The header's last change, else the file's modification time.
    FileTime lastChange;
};

// The copies in `folder` that no running program holds (their lock is free), the newest first.
// Only private files of this user count (catalogue/file/own_file.h): another's, a link, a FIFO
// is passed over, never opened for a wait. A folder that does not exist, or is not private to
// the user (IsPrivateCopyFolder), holds none. Never throws.
std::vector<FoundCopy> ListRecoveryCopies(const std::filesystem::path& folder);

// Removes the files of ours in `folder` (when it is private to the user) that no copy names,
// as a program killed at the wrong moment leaves them: a journal that never held a header
// ("….recovery.new") and a base its journal does not name, or whose journal is gone. What a
// running program holds (its lock) is left alone. Never throws.
void RemoveLeftovers(const std::filesystem::path& folder);

// A found copy taken by this program: its lock is held as long as the object lives, so that no
// other program takes it meanwhile.
class ClaimedCopy
{
public:
    // std::nullopt when another program holds the copy, it is gone, or it is not a private
    // file of this user.
    static std::optional<ClaimedCopy> Claim(const std::filesystem::path& file);

    const std::filesystem::path& File() const { return file_; }
    // ReadRecoveryCopy of the copy.
    RecoveredWork Read() const;
    // Deletes the copy and its bases of ours (the user answered no, the work went into a new
    // copy, or it gave nothing); a base not ours stays. The lock goes with it.
    void Remove();

private:
    ClaimedCopy(std::filesystem::path file, catalogue::detail::FileDescriptor fd)
        : file_(std::move(file)), fd_(std::move(fd))
    {}

    std::filesystem::path file_;
    catalogue::detail::FileDescriptor fd_;
};

} // namespace catalogue::recovery
