#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Files/FileStream.h"
#include "Runtime/Foundation/Strings/String.h"

// A reader of a media file's bytes, or of a byte range of a larger file.
// Positions are relative to the start of the opened range.
class VideoByteSource
{
public:
    virtual ~VideoByteSource() = default;
    virtual bool Open(const char* path, uint64_t offset, uint64_t size) = 0;
    // Bytes read at the position; the position advances by them.
    virtual uint64_t Read(uint64_t count, void* buffer) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

// A file through the file system (its redirects included).
class VideoFileSource : public VideoByteSource
{
public:
    bool Open(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override;

private:
    FileStream m_File;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;
};

// A URL downloaded whole by the legacy one-shot download, then read from memory.
class VideoMemorySource : public VideoByteSource
{
public:
    // The largest download a source holds; a larger one opens nothing.
    static uint64_t GetMaximumDownloadSize();

    bool Open(const char* path, uint64_t offset, uint64_t size) override;
    // Takes the bytes of a finished download (the range rules of Open).
    bool OpenFromBytes(const uint8_t* data, uint64_t downloaded, uint64_t offset, uint64_t size);
    uint64_t Read(uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Bytes.size(); }
    uint64_t GetPosition() const override { return m_Position; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
};

// True when the path begins with "http:" or "https:" (ignoring case).
bool IsHttpVideoPath(const char* path);
// A memory source for http and https, a file source for any other path; not opened.
std::unique_ptr<VideoByteSource> CreateVideoByteSource(const char* path);
