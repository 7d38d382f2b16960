#pragma once

#include <cstddef>
#include <cstdint>

class String;

// The whole of one file in one allocation (label "Resource", 16-byte
// alignment): the resource images that lie beside a serialized file.
class ResourceImage
{
public:
    ResourceImage() = default;
    ~ResourceImage() { Release(); }
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Reads the file; a read that fails logs "Resource image couldn't be
    // loaded completely" and keeps the allocation. False when the file could
    // not be read completely.
    bool Load(const String& path);
    void Release();

    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
};
