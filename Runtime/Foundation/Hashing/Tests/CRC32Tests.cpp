// The table path and the carry-less multiply path against the plain
// one-byte-a-step definition, over lengths around the block and lane sizes
// and every start alignment.
#include "Runtime/Foundation/Hashing/CRC32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
uint32_t BytewiseUpdate(uint32_t state, const uint8_t* p, size_t length)
{
    const uint32_t* table = GetCrc32Table();
    for (size_t i = 0; i < length; ++i)
        state = (state >> 8) ^ table[(state ^ p[i]) & 0xFF];
    return state;
}

std::vector<uint8_t> RandomBytes(size_t size, uint64_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

using Update = uint32_t (*)(uint32_t, const void*, size_t);

struct Path
{
    const char* name;
    Update update;
};

// Crc32Update folds wherever the CPU allows it, as here.
std::vector<Path> Paths()
{
    return {{Crc32HasFoldingPath() ? "folding" : "tables (no folding on this CPU)", &Crc32Update},
            {"tables", &Crc32UpdateTables}};
}
} // namespace

TEST(Crc32PathsTest, EveryPathMatchesTheByteDefinitionAtEveryLengthAndAlignment)
{
    const std::vector<uint8_t> data = RandomBytes(4096 + 64, 0x1234567);
    // Lengths on both sides of the 16-byte block, the 64-byte lanes and
    // the folding threshold, then random ones.
    std::vector<size_t> lengths = {0, 1, 15, 16, 17, 31, 63, 64, 65, 79, 80, 127, 128, 129, 191, 192, 255, 256, 1000};
    uint64_t seed = 99;
    for (int i = 0; i < 40; ++i)
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        lengths.push_back(static_cast<size_t>(seed >> 33) % 4096);
    }
    for (const Path& path : Paths())
    {
        for (size_t offset = 0; offset < 16; ++offset)
        {
            for (size_t length : lengths)
            {
                // A non-standard start state too: the CRC of a preceding piece.
                for (uint32_t start : {Crc32Begin(), 0x0u, 0x9E3779B9u})
                {
                    const uint8_t* p = data.data() + offset;
                    ASSERT_EQ(path.update(start, p, length), BytewiseUpdate(start, p, length))
                        << path.name << " offset " << offset << " length " << length << " start " << start;
                }
            }
        }
    }
}

TEST(Crc32PathsTest, PiecesChainToTheWholeOnEveryPath)
{
    const std::vector<uint8_t> data = RandomBytes(1 << 20, 77);
    const uint32_t whole = Crc32End(BytewiseUpdate(Crc32Begin(), data.data(), data.size()));
    for (const Path& path : Paths())
    {
        EXPECT_EQ(Crc32End(path.update(Crc32Begin(), data.data(), data.size())), whole) << path.name;
        uint32_t state = Crc32Begin();
        for (size_t done = 0, piece = 1; done < data.size(); done += piece, piece = piece * 3 + 7)
            state = path.update(state, data.data() + done, std::min(piece, data.size() - done));
        EXPECT_EQ(Crc32End(state), whole) << path.name;
    }
}
