#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Runtime/Net/Legacy/RakNet/RakNetTypes.h"

// A stream of bits, written and read from the most significant bit of each
// byte. Integers go in network byte order; a partial byte handed to WriteBits
// or filled by ReadBits holds its bits at the low end (right aligned). Reads
// past the end fail and leave the output untouched.
class BitStream
{
public:
    BitStream() = default;
    // A copy of the bytes, read from the start.
    BitStream(const uint8_t* data, size_t byteCount) { SetData(data, byteCount); }

    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    void SetData(const uint8_t* data, size_t byteCount);
    // A copy of the first bitCount bits, read from the start.
    void SetDataBits(const uint8_t* data, size_t bitCount)
    {
        SetData(data, (bitCount + 7) / 8);
        m_BitsUsed = bitCount;
    }

    void WriteBits(const uint8_t* input, size_t bitCount, bool rightAligned = true);
    void Write(const void* bytes, size_t byteCount) { WriteBits(static_cast<const uint8_t*>(bytes), byteCount * 8); }
    void Write(bool value) { value ? Write1() : Write0(); }
    void Write0();
    void Write1();
    template <class T> std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>> Write(T value)
    {
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<std::make_unsigned_t<T>>(value) >> (8 * (sizeof(T) - 1 - i)));
        WriteBits(bytes, sizeof(T) * 8);
    }
    // The IPv4 part with every bit inverted, then the port.
    void Write(const SystemAddress& address);
    void Write(const RakNetGUID& guid) { Write(guid.g); }

    bool ReadBits(uint8_t* output, size_t bitCount, bool alignRight = true);
    bool Read(void* bytes, size_t byteCount) { return ReadBits(static_cast<uint8_t*>(bytes), byteCount * 8); }
    bool Read(bool& value);
    template <class T> std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, bool> Read(T& value)
    {
        uint8_t bytes[sizeof(T)];
        if (!ReadBits(bytes, sizeof(T) * 8))
            return false;
        std::make_unsigned_t<T> result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = static_cast<std::make_unsigned_t<T>>((result << 8) | bytes[i]);
        value = static_cast<T>(result);
        return true;
    }
    bool Read(SystemAddress& address);
    bool Read(RakNetGUID& guid) { return Read(guid.g); }

    void IgnoreBits(size_t bitCount);
    void IgnoreBytes(size_t byteCount) { IgnoreBits(byteCount * 8); }
    void SetReadOffset(size_t bitOffset) { m_ReadOffset = bitOffset; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed > m_ReadOffset ? m_BitsUsed - m_ReadOffset : 0; }
    const uint8_t* GetData() const { return m_Data.data(); }

private:
    std::vector<uint8_t> m_Data;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};
