#pragma once

#include <cstdint>

// Consumes the body of a web request's response. The concrete handlers
// (buffer, file, texture, audio, script) derive from it.
// STAND-IN: DownloadHandler: no concrete handlers (buffer, file, texture, audio, script)
class DownloadHandler
{
public:
    virtual ~DownloadHandler() = default;

    // The result code to report once the transfer succeeded; 0 for none.
    virtual int32_t GetErrorCode() { return 0; }

    // The handler's done flag, the is-done query every handler shares.
    bool IsDone() const { return m_Done != 0; }

protected:
    uint8_t m_Done = 0;
};
