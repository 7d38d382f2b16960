/*
 * Reads the bytes of a movie from a file or from a download held in memory. CreateVideoByteSource
 * picks the source by the path's scheme; the caller then opens it and reads. Both sources clamp
 * the range asked for to what exists and count positions from its start.
 */
#include "Runtime/Media/Video/VideoByteSource.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

// Size 0 means up to the end. For a file of 250 bytes, offset 100 and size 500 give 150 bytes. An
// offset past the end opens an empty range and still succeeds.
bool VideoFileSource::Open(const char* path, uint64_t offset, uint64_t size)
{
    m_File.Close();
    m_Offset = m_Size = m_Position = 0;
    if (path == nullptr || !m_File.Open(path, kFileOpenRead, 0))
        return false;
    const uint64_t length = m_File.GetSize();
    // Clamped first, so that length - m_Offset below cannot wrap.
    m_Offset = std::min(offset, length);
    m_Size = size != 0 ? std::min(size, length - m_Offset) : length - m_Offset;
    return Seek(0);
}

uint64_t VideoFileSource::Read(uint64_t count, void* buffer)
{
    if (!m_File.IsOpen() || m_Position >= m_Size)
        return 0;
    const uint64_t wanted = std::min(count, m_Size - m_Position);
    const uint64_t got = m_File.ReadAt(m_Offset + m_Position, buffer, wanted);
    // Advances by what was read, so a short read can be continued.
    m_Position += got;
    return got;
}

bool VideoFileSource::Seek(uint64_t position)
{
    // Positions past the end are accepted; Read then returns 0.
    m_Position = position;
    return true;
}

uint64_t VideoFileSource::GetPosition() const
{
    return m_File.IsOpen() ? m_Position : 0;
}

namespace
{
std::atomic<uint64_t> s_MaximumDownloadSize{uint64_t(1) << 30};
} // namespace

uint64_t VideoMemorySource::GetMaximumDownloadSize()
{
    // Relaxed order is enough: the limit is a lone number that guards no other data.
    return s_MaximumDownloadSize.load(std::memory_order_relaxed);
}

bool VideoMemorySource::OpenFromBytes(const uint8_t* data, uint64_t downloaded, uint64_t offset, uint64_t size)
{
    m_Bytes.clear();
    m_Position = 0;
    // The limit applies to the whole download, not to the range taken from it.
    if (data == nullptr || downloaded > GetMaximumDownloadSize())
        return false;
    const uint64_t start = std::min(offset, downloaded);
    const uint64_t length = size != 0 ? std::min(size, downloaded - start) : downloaded - start;
    m_Bytes.assign(data + start, data + start + length);
    // Unlike the file source, an empty range counts as a failure here.
    return !m_Bytes.empty();
}

uint64_t VideoMemorySource::Read(uint64_t count, void* buffer)
{
    if (m_Position >= m_Bytes.size())
        return 0;
    const uint64_t got = std::min<uint64_t>(count, m_Bytes.size() - m_Position);
    std::memcpy(buffer, m_Bytes.data() + m_Position, got);
    m_Position += got;
    return got;
}

bool VideoMemorySource::Seek(uint64_t position)
{
    m_Position = position;
    return true;
}

bool IsHttpVideoPath(const char* path)
{
    return path != nullptr && (BeginsWithCaseInsensitive(path, "https:") || BeginsWithCaseInsensitive(path, "http:"));
}

std::unique_ptr<VideoByteSource> CreateVideoByteSource(const char* path)
{
    if (IsHttpVideoPath(path))
        return std::make_unique<VideoMemorySource>();
    // A null path also ends up here, and Open refuses it.
    return std::make_unique<VideoFileSource>();
}
