#pragma once

// A full disk on a file system that cannot reserve space (ext2, NFSv3, many FUSE file
// systems), for the fault tests. The test program links full_disk.cpp, whose write, pwrite
// and fallocate take the place of the C library's for the whole program.

#include <sys/types.h>

namespace faults {

// From now on, in this process: fallocate fails with EOPNOTSUPP, and a write or pwrite to a
// regular file writes only the bytes that fall before the file's end (blocks it already has)
// and then fails with ENOSPC. Meant for a test's child process; there is no way back.
void FillTheDisk();

// From now on, in this process: a pwrite into the file of device `dev` and inode `ino` at an
// offset of `offset` or more first writes a byte to `heldFd` and then never returns, so that a
// test can kill a save in the middle of its rewrite. Meant for a test's child process.
void HoldWritesInto(dev_t dev, ino_t ino, off_t offset, int heldFd);

} // namespace faults
