/*
 * Packs and unpacks values bit by bit in a growing byte buffer, with separate write and read
 * positions. Multi-bit writes go through Write0 and Write1, which add a zero byte whenever the
 * write position reaches a byte boundary. Reads go through ReadBits, which moves the read position
 * only on success. Nothing is padded, so a reader must ask for the same widths in the same order
 * as the writer.
 */
#include "Runtime/Net/Legacy/RakNet/BitStream.h"

#include <cstring>

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::SetData(const uint8_t* data, size_t byteCount)
{
    m_Data.assign(data, data + byteCount);
    m_BitsUsed = byteCount * 8;
    m_ReadOffset = 0;
}

void BitStream::Write0()
{
    if (m_BitsUsed % 8 == 0)
        m_Data.push_back(0);
    ++m_BitsUsed;
}

void BitStream::Write1()
{
    if (m_BitsUsed % 8 == 0)
        m_Data.push_back(0);
    // With 10 bits used this sets 0x80 >> 2 = 0x20 in byte 1.
    m_Data[m_BitsUsed / 8] |= static_cast<uint8_t>(0x80u >> (m_BitsUsed % 8));
    ++m_BitsUsed;
}

void BitStream::WriteBits(const uint8_t* input, size_t bitCount, bool rightAligned)
{
    for (size_t i = 0; i < bitCount; ++i)
    {
        const size_t byte = i / 8;
        // For 11 bits, byte 0 gives 8 and byte 1 gives 3, taken from shifts 2, 1, 0 when right
        // aligned or 7, 6, 5 when not. A multiple of 8 has no partial byte.
        const size_t bitsInByte = (byte == bitCount / 8) ? bitCount % 8 : 8;
        // A right-aligned partial last byte keeps its bits at the low end.
        const size_t shift = (rightAligned && bitsInByte < 8) ? (bitsInByte - 1 - i % 8) : (7 - i % 8);
        ((input[byte] >> shift) & 1) ? Write1() : Write0();
    }
}

void BitStream::Write(const SystemAddress& address)
{
    // The address is in network order already: its bytes go as stored.
    const uint32_t inverted = ~address.binaryAddress;
    WriteBits(reinterpret_cast<const uint8_t*>(&inverted), 32);
    Write(address.port);
}

bool BitStream::ReadBits(uint8_t* output, size_t bitCount, bool alignRight)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    const size_t byteCount = (bitCount + 7) / 8;
    // Cleared first because the loop only sets one bits.
    memset(output, 0, byteCount);
    for (size_t i = 0; i < bitCount; ++i)
    {
        const size_t at = m_ReadOffset + i;
        const bool bit = (m_Data[at / 8] >> (7 - at % 8)) & 1;
        const size_t byte = i / 8;
        const size_t bitsInByte = (byte == bitCount / 8) ? bitCount % 8 : 8;
        const size_t shift = (alignRight && bitsInByte < 8) ? (bitsInByte - 1 - i % 8) : (7 - i % 8);
        if (bit)
            output[byte] |= static_cast<uint8_t>(1u << shift);
    }
    m_ReadOffset += bitCount;
    return true;
}

bool BitStream::Read(bool& value)
{
    uint8_t bit = 0;
    if (!ReadBits(&bit, 1))
        return false;
    value = bit != 0;
    return true;
}

bool BitStream::Read(SystemAddress& address)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    // Checks 32 + 16 bits up front, so neither read below can fail halfway.
    if (GetNumberOfUnreadBits() < 48)
        return false;
    ReadBits(reinterpret_cast<uint8_t*>(&inverted), 32);
    Read(port);
    address.binaryAddress = ~inverted;
    address.port = port;
    return true;
}

void BitStream::IgnoreBits(size_t bitCount)
{
    // Stops at the end: with 20 bits used and the offset at 16, ignoring 8 leaves it at 20.
    m_ReadOffset = bitCount > GetNumberOfUnreadBits() ? m_BitsUsed : m_ReadOffset + bitCount;
}
