/*
 * Plays a WWW transfer for the movie tests from a fixed byte vector and a done flag, with no
 * network. The partial and the final accessors give the same bytes, so the vector's length and the
 * flag alone tell how far the transfer has come.
 */
#pragma once

#include <utility>
#include <vector>

#include "Runtime/WebRequest/WWW.h"

// A download that has delivered some bytes of a movie (all of them when done).
class PartialDownload : public WWW
{
public:
    PartialDownload(MemoryLabel label, std::vector<uint8_t> bytes, bool done = false)
        : WWW(label, false, 0, 0, 0), m_Bytes(std::move(bytes)), m_Done(done)
    {
    }
    const uint8_t* GetData() override { return m_Bytes.data(); }
    const uint8_t* GetPartialData() const override { return m_Bytes.data(); }
    size_t GetSize() override { return m_Bytes.size(); }
    size_t GetPartialSize() const override { return m_Bytes.size(); }
    float GetEstimatedTimeRemaining() const override { return 10.0f; }
    // Nothing to lock: the bytes do not change after construction, so a pointer to them holds for
    // the object's life.
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() const override { return m_Done; }
    float GetProgress() const override { return m_Done ? 1.0f : 0.5f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return "http://localhost/movie.ogv"; }
    String GetResponseHeaders() override { return String(); }
    void BlockUntilDone() override {}
    int GetType() const override { return kPlainDownload; }
    bool IsDownloadFinished() const override { return m_Done; }

private:
    std::vector<uint8_t> m_Bytes;
    bool m_Done;
};
