#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32C (Castagnoli), as iSCSI and ext4 use it: through the processor's crc32
// instruction where there is one, else by table. crc is the value of the bytes
// before, so a long block can be summed in parts.
// Neither Qt nor the libraries the program links offer CRC-32C; zlib's crc32
// (plain CRC-32, without the instruction) summed 64 MiB in 18.8-22.0 ms where this
// takes 7.7-9.4 ms, on the machine the journal's benchmarks ran on, and the
// checksum is on the journal writer's path for every record.
uint32_t Crc32c(const void* data, std::size_t size, uint32_t crc = 0);
