#pragma once

#include <cstddef>
#include <cstdint>

struct z_stream_s;

// The decoding of a response body's content coding, done here rather than by
// libcurl so that a body cut inside its compressed stream is a failed
// download (libcurl hands out what it inflated and reports success) and a
// corrupt one stops at once. "gzip", "x-gzip" and "deflate" (with the zlib
// wrapper or raw) are decoded; "identity", no coding and codings that were
// not asked for pass through as they are.
class ContentDecoder
{
public:
    // Takes decoded bytes; answers how many it took (fewer stops the body).
    using Sink = size_t (*)(const char* data, size_t size, void* context);

    enum Status
    {
        kDecoding,
        kComplete,
        kCorrupt,
        kStopped,
    };

    ContentDecoder() = default;
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // A response starts: its Content-Encoding value (null when none).
    void Begin(const char* encoding);
    bool IsDecoding() const { return m_Stream != nullptr; }
    // Feeds body bytes; decoded bytes go to the sink. True while the body may
    // go on: false once it is corrupt or the sink stopped taking bytes.
    // Bytes after the compressed stream's end are ignored.
    bool Feed(const char* data, size_t size, Sink sink, void* context);
    // After the last bytes: complete when nothing is decoded or the stream
    // reached its end.
    Status Finish() const;

private:
    void End();
    bool Inflate(const char* data, size_t size, Sink sink, void* context);

    z_stream_s* m_Stream = nullptr;
    Status m_Status = kComplete;
    // A "deflate" body is tried with the zlib wrapper first, then raw.
    bool m_DeflateMayBeRaw = false;
    bool m_ReadAny = false;
};
