// A client's byte stream into the WebSocket host's frame scanner: the first
// byte sets the piece size the rest is fed in (its low seven bits) and
// whether the stream starts with the handshake's head (its top bit); fed
// whole, the same stream must give the same answer. The stream is also
// checked as a handshake head on its own.

#include "Runtime/Net/Transport/SNetWebSocketGuard.h"
#include "Runtime/Net/Transport/SNetWebSocketHandshake.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = (data[0] & 0x7Fu) + 1u;
    const bool handshake = (data[0] & 0x80u) != 0;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    SNetClientFrameScanner whole(handshake), pieces(handshake);
    const bool wholeAccepted = whole.Feed(stream, length);
    bool piecesAccepted = true;
    for (size_t at = 0; at < length; at += piece)
        piecesAccepted = pieces.Feed(stream + at, piece < length - at ? piece : length - at) && piecesAccepted;
    if (wholeAccepted != piecesAccepted || whole.FailureStatus() != pieces.FailureStatus())
        abort();
    const uint16_t status = CheckWebSocketUpgrade(reinterpret_cast<const char*>(stream), length);
    if (status != 0 && status != 400 && status != 426)
        abort();
    return 0;
}
