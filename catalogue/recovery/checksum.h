#pragma once

#include <cstdint>
#include <string_view>

namespace catalogue::recovery {

// CRC-32 (the polynomial of zip and PNG) of `data`, continued from `crc` (0 to start). Each
// step of the recovery journal and each header carries one, so that a torn or damaged write is
// told from a whole one.
std::uint32_t Crc32(std::string_view data, std::uint32_t crc = 0);

// 64-bit FNV-1a of `data`, continued from `hash` (Fnv1a64Start to start): the file identity's
// content check, where a chance agreement of 32 bits would be too likely over many saves.
inline constexpr std::uint64_t Fnv1a64Start = 14695981039346656037ULL;
std::uint64_t Fnv1a64(std::string_view data, std::uint64_t hash = Fnv1a64Start);

} // namespace catalogue::recovery
