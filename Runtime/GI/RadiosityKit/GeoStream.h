#pragma once

#include <cstddef>
#include <cstdint>

namespace Geo
{
// The kit's input stream: what the kit readers pull their blocks from.
class IGeoInputStream
{
public:
    virtual ~IGeoInputStream() = default;
    // Reads count elements of elementSize bytes; answers the whole elements read.
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    virtual uint64_t Tell() const = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool IsGood() const = 0;
};

// Answers whether the stream holds at least bytes more from where it stands,
// leaving it where it stood: readers ask before allocating for a count read
// from the data, so a short file cannot make them reserve what it never holds.
bool HoldsBytes(IGeoInputStream& stream, uint64_t bytes);

// A stream over bytes held in memory (tests and in-memory data).
class MemoryInputStream : public IGeoInputStream
{
public:
    MemoryInputStream(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t Tell() const override { return m_Position; }
    bool Seek(uint64_t position) override;
    bool IsGood() const override { return m_Good; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    uint64_t m_Position = 0;
    bool m_Good = true;
};
} // namespace Geo
