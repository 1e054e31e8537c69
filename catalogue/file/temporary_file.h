#pragma once

// Internal to the file layer: not part of the public interface.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "catalogue/file/file_descriptor.h"

namespace catalogue::detail {

// A temporary file beside a target, named ".<target name>.kloverin-<16 hex digits>" (a name too
// long for that cut and followed by a hash of the whole), the last eight digits a check of the
// first eight and the target's name, so that one a killed save left behind is told apart from
// any other file and removed by the next save of that target alone. Created owner-only (0600)
// whatever the umask; the writer gives it its final mode just before the rename. It holds an
// exclusive advisory lock from its creation until it is closed, so that another save's
// clean-up (which removes only what it can lock) leaves it alone; on a file system without
// locks it stays unlocked, and no clean-up there removes anything either. Removed on
// destruction unless Commit() was called.
class TemporaryFile
{
public:
    // Creates, opens for writing and locks a new temporary file for `target`, into `made`.
    // Returns the failure, `made` left empty; TakesNoNewFile tells those of a folder that takes
    // no such file apart.
    static std::error_code Create(const std::filesystem::path& target,
                                  std::optional<TemporaryFile>& made);

    TemporaryFile(std::filesystem::path path, FileDescriptor fd);
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    int Get() const { return fd_.Get(); }
    // The file has been renamed over its target: it is kept, and its lock is released.
    void Commit();
    // The file has been renamed to what the caller now owns: it is kept, and its descriptor,
    // still locked, goes to the caller.
    FileDescriptor Release();

private:
    std::filesystem::path path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

// Whether `error`, from Create, says that the folder takes no new file of that name: no
// permission (EACCES, EPERM), a read-only file system (EROFS), a path that the longer name makes
// too long (ENAMETOOLONG).
bool TakesNoNewFile(std::error_code error);

// ".<target name>.kloverin-" (a name too long for that cut and followed by a hash of the
// whole): what the program's files beside the target `name` begin with. Sixteen characters
// more stay within NAME_MAX.
std::string TemporaryPrefix(const std::string& name);

// FNV-1a: a fixed, well-spread hash, the same in every build and process.
std::uint64_t NameHash(std::string_view text);

// `value`'s last `digits` hexadecimal digits.
std::string Hex(std::uint64_t value, int digits);

// Removes the temporary files of earlier saves of `target` that no running save owns: those
// that can be locked. A file that cannot be opened or locked stays.
void RemoveStaleTemporaries(const std::filesystem::path& target);

} // namespace catalogue::detail
