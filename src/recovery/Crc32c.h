#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32C (Castagnoli), as iSCSI and ext4 use it: through the processor's crc32
// instruction where there is one, else by table. crc is the value of the bytes
// before, so a long block can be summed in parts.
uint32_t Crc32c(const void* data, std::size_t size, uint32_t crc = 0);
