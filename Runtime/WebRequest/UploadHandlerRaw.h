#pragma once

#include "Runtime/WebRequest/DownloadHandler.h"

// Sends a fixed byte buffer (an owned copy; none for a handler without data).
class UploadHandlerRaw : public UploadHandler
{
public:
    UploadHandlerRaw() = default;
    UploadHandlerRaw(const void* data, uint32_t length);
    ~UploadHandlerRaw() override;

    void Reset() override { m_Position = 0; }
    int64_t Read(void* buffer, size_t size, size_t count) override;
    size_t GetRemaining() override { return m_Position < m_Length ? m_Length - m_Position : 0; }
    const uint8_t* GetData() override { return m_Data; }
    size_t GetPosition() override { return m_Position; }
    float GetProgress() override;

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Length = 0;
    std::atomic<uint32_t> m_Position{0};
};
