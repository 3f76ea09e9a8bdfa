#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The first value of [from, to) that is not 0, or to. Blocks are tested whole
// first, which the compiler vectorises, so a 9999-node matrix of zeros is read at
// memory speed.
template <std::ptrdiff_t kBlock>
inline const int32_t* skipZeroBlocks(const int32_t* from, const int32_t* to) {
    while (to - from >= kBlock) {
        int32_t any = 0;
        for (std::ptrdiff_t i = 0; i < kBlock; ++i) any |= from[i];
        if (any != 0) break;
        from += kBlock;
    }
    return from;
}

inline const int32_t* firstNonZero(const int32_t* from, const int32_t* to) {
    // Where weights stand close together the next one is found before any block is
    // read; smaller blocks take the rest of a row, which is often shorter than one.
    for (const int32_t* near = from + std::min<std::ptrdiff_t>(to - from, 8); from != near; ++from)
        if (*from != 0) return from;
    from = skipZeroBlocks<32>(skipZeroBlocks<1024>(from, to), to);
    return std::find_if(from, to, [](int32_t value) { return value != 0; });
}

// How many values of [from, to) are not 0, counted in blocks of a fixed length,
// which the compiler vectorises.
inline std::size_t countNonZero(const int32_t* from, const int32_t* to) {
    constexpr std::ptrdiff_t kBlock = 64;
    std::size_t count = 0;
    while (to - from >= kBlock) {
        int32_t inBlock = 0;
        for (std::ptrdiff_t i = 0; i < kBlock; ++i) inBlock += from[i] != 0;
        count += std::size_t(inBlock);
        from += kBlock;
    }
    for (; from != to; ++from) count += *from != 0;
    return count;
}
