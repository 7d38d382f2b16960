#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A growing byte buffer with the number writes of serialized data: each value
// in little- or big-endian order, NUL-terminated and length-prefixed strings,
// alignment padding with zero bytes. Alignment counts from a chosen origin
// (the start of a metadata block, or of the whole file).
class ByteWriter
{
public:
    explicit ByteWriter(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    bool IsBigEndian() const { return m_BigEndian; }

    template <class T> void Write(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (m_BigEndian)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
    }
    void WriteU8(uint8_t value) { Write(value); }
    void WriteI16(int16_t value) { Write(value); }
    void WriteU16(uint16_t value) { Write(value); }
    void WriteI32(int32_t value) { Write(value); }
    void WriteU32(uint32_t value) { Write(value); }
    void WriteI64(int64_t value) { Write(value); }
    void WriteFloat(float value) { Write(value); }

    void WriteBytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
    }
    void WriteBytes(const std::vector<uint8_t>& bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }
    void WriteZeros(size_t count) { m_Bytes.insert(m_Bytes.end(), count, 0); }
    // The text and its terminating zero.
    void WriteCString(const std::string& text)
    {
        WriteBytes(text.data(), text.size());
        WriteU8(0);
    }
    // A 32-bit length, the bytes, then alignment to 4: the stream form of a string.
    void WriteAlignedString(const std::string& text)
    {
        WriteI32(static_cast<int32_t>(text.size()));
        WriteBytes(text.data(), text.size());
        Align();
    }
    // Zero bytes up to the next multiple of the alignment counted from the origin.
    void Align(size_t alignment = 4)
    {
        const size_t used = m_Bytes.size() - m_AlignOrigin;
        WriteZeros((alignment - used % alignment) % alignment);
    }

    // Overwrites 4 bytes at the position in the writer's byte order.
    void PatchU32(size_t position, uint32_t value)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        if (m_BigEndian)
        {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
        std::memcpy(m_Bytes.data() + position, bytes, 4);
    }

    size_t Size() const { return m_Bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(m_Bytes); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_AlignOrigin = 0;
    bool m_BigEndian;
};
