#pragma once

// A full disk on a file system that cannot reserve space (ext2, NFSv3, many FUSE file
// systems), for the fault tests. The test program links full_disk.cpp, whose write, pwrite
// and fallocate take the place of the C library's for the whole program.

namespace faults {

// From now on, in this process: fallocate fails with EOPNOTSUPP, and a write or pwrite to a
// regular file writes only the bytes that fall before the file's end (blocks it already has)
// and then fails with ENOSPC. Meant for a test's child process; there is no way back.
void FillTheDisk();

} // namespace faults
