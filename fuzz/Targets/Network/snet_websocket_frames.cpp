// A client's byte stream into the WebSocket host's frame scanner: the first
// byte sets the piece size the rest is fed in; fed whole, the same stream
// must give the same answer.

#include "Runtime/Net/Transport/SNetWebSocketGuard.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = data[0] + 1u;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    SNetClientFrameScanner whole, pieces;
    const bool wholeAccepted = whole.Feed(stream, length);
    bool piecesAccepted = true;
    for (size_t at = 0; at < length; at += piece)
        piecesAccepted = pieces.Feed(stream + at, piece < length - at ? piece : length - at) && piecesAccepted;
    if (wholeAccepted != piecesAccepted)
        abort();
    return 0;
}
