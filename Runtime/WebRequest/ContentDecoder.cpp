/*
 * Decodes a response body piece by piece and hands the plain bytes to a sink. Begin must open each
 * response, because it replaces the zlib stream and resets the status that later Feed calls carry
 * forward. With no stream, Feed passes bytes straight through; with one, it sends them to Inflate,
 * which moves the status on. Finish is read after the last piece, and a status still at kDecoding
 * means the compressed stream was cut short.
 */
#include "Runtime/WebRequest/ContentDecoder.h"

#include <strings.h>
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <string>

namespace
{
constexpr size_t kOutputSize = 16 * 1024;
// Window bits: 15 with 32 added detects the gzip and zlib wrappers; -15 is raw.
constexpr int kWrappedWindowBits = 15 + 32;
constexpr int kRawWindowBits = -15;

// The coding named by the value, trimmed and without parameters.
std::string CodingOf(const char* value)
{
    // CurlTransfer passes the value with its line ending still attached, and the whitespace test
    // removes that too: " GZip\r\n" becomes "gzip".
    std::string coding;
    for (const char* p = value; *p != '\0' && *p != ',' && *p != ';'; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            coding.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    return coding;
}
} // namespace

ContentDecoder::~ContentDecoder()
{
    End();
}

void ContentDecoder::End()
{
    // Both Begin and the destructor come here, so a null stream returns at once, and the pointer
    // is cleared after the delete.
    if (m_Stream == nullptr)
        return;
    inflateEnd(m_Stream);
    delete m_Stream;
    m_Stream = nullptr;
}

void ContentDecoder::Begin(const char* encoding)
{
    End();
    // kComplete with a null stream is the pass-through state, so the early returns below leave the
    // decoder ready to forward bytes unchanged.
    m_Status = kComplete;
    m_ReadAny = false;
    m_DeflateMayBeRaw = false;
    if (encoding == nullptr)
        return;
    const std::string coding = CodingOf(encoding);
    if (coding != "gzip" && coding != "x-gzip" && coding != "deflate")
        return;
    // The parentheses zero the structure. zlib reads its allocator fields during initialisation,
    // and null there selects its default allocators.
    m_Stream = new z_stream_s();
    if (inflateInit2(m_Stream, kWrappedWindowBits) != Z_OK)
    {
        delete m_Stream;
        m_Stream = nullptr;
        // A null stream with this status makes Feed refuse the body instead of passing compressed
        // bytes on as plain ones.
        m_Status = kCorrupt;
        return;
    }
    m_DeflateMayBeRaw = coding == "deflate";
    m_Status = kDecoding;
}

bool ContentDecoder::Inflate(const char* data, size_t size, Sink sink, void* context)
{
    m_Stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    m_Stream->avail_in = static_cast<uInt>(size);
    char output[kOutputSize];
    while (m_Stream->avail_in > 0 && m_Status == kDecoding)
    {
        m_Stream->next_out = reinterpret_cast<Bytef*>(output);
        m_Stream->avail_out = sizeof(output);
        const int result = inflate(m_Stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible, so it is not treated as corruption.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        {
            m_Status = kCorrupt;
            return false;
        }
        const size_t produced = sizeof(output) - m_Stream->avail_out;
        if (produced > 0 && sink(output, produced, context) != produced)
        {
            m_Status = kStopped;
            return false;
        }
        if (result == Z_STREAM_END)
            m_Status = kComplete;
        else if (result == Z_BUF_ERROR && produced == 0)
            break; // wants more input
    }
    return true;
}

bool ContentDecoder::Feed(const char* data, size_t size, Sink sink, void* context)
{
    if (m_Stream == nullptr)
    {
        if (m_Status != kComplete)
            return false;
        if (size > 0 && sink(data, size, context) != size)
        {
            m_Status = kStopped;
            return false;
        }
        return true;
    }
    if (m_Status == kComplete)
        return true; // past the stream's end
    if (m_Status != kDecoding)
        return false;
    // A "deflate" body without the zlib wrapper fails at its first bytes:
    // it is read again as raw deflate.
    if (m_DeflateMayBeRaw && !m_ReadAny && size > 0)
    {
        m_ReadAny = true;
        // A zlib header has 8 in the low four bits of its first byte, and its first two bytes,
        // read as a big-endian number, divide by 31. For 0x78 0x9C that is 30876 = 31 x 996, so
        // the body counts as wrapped.
        const bool wrapped =
            size >= 2 && ((static_cast<unsigned char>(data[0]) << 8) | static_cast<unsigned char>(data[1])) % 31 == 0 &&
            (static_cast<unsigned char>(data[0]) & 0x0F) == 8;
        // The switch to raw mode has to come before inflate consumes any input, which is why
        // m_ReadAny limits this check to the first non-empty piece.
        if (!wrapped && inflateReset2(m_Stream, kRawWindowBits) != Z_OK)
        {
            m_Status = kCorrupt;
            return false;
        }
    }
    m_ReadAny = m_ReadAny || size > 0;
    return Inflate(data, size, sink, context);
}

ContentDecoder::Status ContentDecoder::Finish() const
{
    // Without a stream the status is kComplete for a passed-through body, kStopped if the sink
    // took too little, or kCorrupt if zlib failed to initialise.
    if (m_Stream == nullptr)
        return m_Status;
    // An empty body with a coding has nothing to decode.
    if (m_Status == kDecoding && !m_ReadAny)
        return kComplete;
    return m_Status;
}
