#include "Runtime/WebRequest/UploadHandlerRaw.h"

#include <algorithm>
#include <cstring>

UploadHandlerRaw::UploadHandlerRaw(const void* data, uint32_t length) : m_Length(length)
{
    if (data == nullptr || length == 0)
    {
        m_Length = 0;
        return;
    }
    m_Data = static_cast<uint8_t*>(LabelAlloc(length, 16, kMemWebRequest, 0, __FILE__, __LINE__));
    memcpy(m_Data, data, length);
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, kMemWebRequest);
}

int64_t UploadHandlerRaw::Read(void* buffer, size_t size, size_t count)
{
    if (m_Data == nullptr || m_Length == 0)
        return -1;
    const uint32_t position = m_Position.load(std::memory_order_relaxed);
    if (position >= m_Length)
        return 0;
    const size_t n = std::min<size_t>(size * count, m_Length - position);
    memcpy(buffer, m_Data + position, n);
    m_Position.store(position + static_cast<uint32_t>(n), std::memory_order_relaxed);
    return static_cast<int64_t>(n);
}

float UploadHandlerRaw::GetProgress()
{
    if (m_Length == 0)
        return 1.0f;
    return static_cast<float>(m_Position.load(std::memory_order_relaxed)) / static_cast<float>(m_Length);
}
