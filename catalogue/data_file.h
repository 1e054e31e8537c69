#pragma once

#include <filesystem>

#include "catalogue/file/safe_file_write.h"
#include "catalogue/progress.h"
#include "catalogue/recovery/file_identity.h"
#include "catalogue/table_read.h"

namespace catalogue {

// Loads a data file into the table. The file is opened for reading only, so a read-only file
// loads. For record r (counting from 1) the row count is set to r + 1 and row r filled, so a
// file of k >= 1 records leaves rows 1..k and row count k + 1; a file with no records changes
// nothing. Throws Error; every failure before the first record is read is an OpenError, with
// the table untouched:
//   the open failing: the FileErrorMessage of its errno ("File not found", "Invalid filename"
//     also for a loop of symbolic links, "File access denied", ...). Anything but a regular
//     file (a folder, a FIFO, a device, a socket): "File access denied" at once, the file not
//     opened; an empty name: "Invalid filename".
//   a file of 2^31 - 2 records or more, too many for the table, or whose rows need more memory
//     than the process may still use (MemoryRoom, a memory cgroup's limit among others): "Out
//     of memory".
//   a size that is not a multiple of 104: the k complete records are loaded, the row count is
//     raised to k + 2 (row k + 1 not filled, holding what it held or empty) and then
//     "Read beyond end of file". A file that shrinks while read fails the same way where the
//     read comes back short.
//   memory running out (a file too large for the memory the process may use): the rows read
//     so far stay, then "Out of memory". The room for all rows is taken before the first
//     record is read, so a file too large fails there, the table untouched.
// The new rows are built apart and put in place at the end (or at one of the failures above),
// so until then the table is as it was. The records are cleaned (see Table::SetRecord) on
// several threads; the call returns when all is done. With `progress`, its total is the number of
// complete records and it advances as they are read; a stop it asks for throws Cancelled within
// about a tenth of a second and leaves the table exactly as it was before the call.
// Returns the identity of the file read (TableRead::identity), taken from the descriptor the
// records were read by.
recovery::Identity Load(const std::filesystem::path& file, Table& table,
                        Progress* progress = nullptr);

// Load in two steps, for a window that goes on showing the table while the file is read on
// another thread: ReadDataFile reads the file and touches no table; ApplyRead then does what
// Load does to the table, and the read's error, when it has one, is what Load throws after
// that. The failures that leave the table untouched before anything is read (OpenError,
// Cancelled, "Out of memory" before the first record) are thrown by ReadDataFile itself.
// Load(file, table, progress) is ReadDataFile, ApplyRead, then the error thrown.
TableRead ReadDataFile(const std::filesystem::path& file, Progress* progress = nullptr);

// Writes every data row to the file as one record each, in table order. All rows are
// converted first: the first bad price or quantity in row order, column 3 before 4, throws
// NotAnIntegerCell ("'<text>' is not a valid integer value", naming the cell) before anything
// is touched (an empty name is
// refused with "Invalid filename" even before that). The bytes are then written with
// WriteFileSafely (catalogue/file/safe_file_write.h), with its guarantees and its errors: the
// former file is never destroyed by a failure, a killed save leaves the old or the new file.
// The table is never changed. With `progress`, its total is the records to convert (none when
// every row is a loaded record) and the bytes to write, and it advances through both; a stop it
// asks for throws Cancelled and leaves the former file as it was (and no temporary file).
// Returns the identity of the file written, taken from the descriptor the write held
// (WriteOptions::written): what the name held once the save was done, not what it holds later.
recovery::Identity Save(const std::filesystem::path& file, const Table& table,
                        Progress* progress = nullptr);
// The same, the bytes written with `options` (its progress as above; its stillExpected may end
// the save with FileChangedMeanwhile and nothing written; its written is called as well).
recovery::Identity Save(const std::filesystem::path& file, const Table& table,
                        const WriteOptions& options);

} // namespace catalogue
