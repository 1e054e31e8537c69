#pragma once

// Internal to the file layer: not part of the public interface.

#include <string_view>
#include <system_error>

#include <sys/types.h>

#include "catalogue/progress.h"

namespace catalogue::detail {

// A stop asked for is heard after each chunk of this size.
inline constexpr std::size_t WriteChunk = std::size_t{4} << 20;

// FileFault::Stopped once `progress` (when given) asks to stop.
std::error_code StopAsked(const Progress* progress);

// Writes `data` at `offset`; a write that makes no progress counts as no space. Stops before a
// chunk once `progress` asks to, and advances it by the bytes written.
std::error_code WriteAllAt(int fd, std::string_view data, off_t offset,
                           Progress* progress = nullptr);

// Makes room in the file `fd`, of `former` bytes, for all of `content` before the first former
// byte is overwritten, so that a file size limit or a full disk refuses the rewrite while the
// former content is whole. fallocate reserves the whole size (holes of a sparse file included)
// where the file system can; elsewhere the part beyond the former end is written first. On
// failure the file is cut back to its former size.
std::error_code GrowFirst(int fd, std::string_view content, std::size_t former);

// The rest of an in-place rewrite once GrowFirst succeeded: the former bytes overwritten, the
// file cut to the content's size and flushed.
std::error_code OverwriteGrown(int fd, std::string_view content, std::size_t former);

} // namespace catalogue::detail
