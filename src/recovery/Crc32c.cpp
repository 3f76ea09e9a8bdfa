/*
 * Computes CRC-32C in one of two ways that give the same sum: eight bytes at a time by the SSE4.2
 * instruction, or byte by byte through a table built at compile time. Crc32c() picks the way and
 * does the inversions, so both helpers work on the inverted value.
 */
#include "recovery/Crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace {

constexpr uint32_t kPolynomial = 0x82F63B78;  // reflected

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

uint32_t byTable(const unsigned char* p, std::size_t size, uint32_t crc) {
    for (std::size_t i = 0; i < size; ++i) crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t byInstruction(const unsigned char* p, std::size_t size,
                                                         uint32_t crc) {
    uint64_t c = crc;
    while (size >= 8) {
        uint64_t word;
        // Copied because p need not be aligned for a 64-bit read; 21 bytes make two such words and
        // five single steps.
        std::memcpy(&word, p, 8);
        c = _mm_crc32_u64(c, word);
        p += 8;
        size -= 8;
    }
    uint32_t c32 = uint32_t(c);
    while (size-- > 0) c32 = _mm_crc32_u8(c32, *p++);
    return c32;
}

bool hasInstruction() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif

}  // namespace

uint32_t Crc32c(const void* data, std::size_t size, uint32_t crc) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Undoes the inversion made on return, so a sum continues where the earlier part ended; 0
    // starts as 0xFFFFFFFF.
    crc = ~crc;
#if defined(__x86_64__)
    if (hasInstruction()) return ~byInstruction(p, size, crc);
#endif
    return ~byTable(p, size, crc);
}
