/*
 * Computes two checks over a run of bytes, a table-driven CRC-32 and FNV-1a. Either can be
 * continued by passing in the result for the bytes before.
 */
#include "catalogue/recovery/checksum.h"

#include <array>

namespace catalogue::recovery {

namespace {

// Entry i is what eight single-bit steps make of the byte i, so Crc32 needs one lookup per byte.
constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> CrcTable = MakeCrcTable();

} // namespace

std::uint32_t Crc32(std::string_view data, std::uint32_t crc)
{
    // The inversions here and at the return cancel between calls, so Crc32(b, Crc32(a)) equals the
    // CRC of a followed by b.
    crc = ~crc;
    for (const char byte : data) {
        crc = CrcTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFFU] ^ (crc >> 8U);
    }
    return ~crc;
}

std::uint64_t Fnv1a64(std::string_view data, std::uint64_t hash)
{
    for (const char byte : data) {
        // The product wraps modulo 2^64, as the hash intends.
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    return hash;
}

} // namespace catalogue::recovery
