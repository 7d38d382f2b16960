// The legacy networking's peer layer: frames from a few connections into a
// peer's frame parser (handshake, data, plug-in frames to the three
// plug-ins), then the rest as a query-reply table and as a table request.
// Input: a list of frames, each a connection byte, a length byte and its
// bytes; what follows the first empty frame is read as a table and a request.

#include <cstring>

#include "Runtime/Net/Legacy/RakNet/DatabaseTable.h"
#include "Runtime/Net/Legacy/RakNet/Plugins.h"
#include "Runtime/Net/Legacy/RakNet/RakPeerInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RakPeerInterface peer;
    NatPunchthroughClient nat;
    NatTypeDetectionClient natType;
    LightweightDatabaseClient database;
    peer.AttachPlugin(&nat);
    peer.AttachPlugin(&natType);
    peer.AttachPlugin(&database);
    size_t at = 0;
    while (at + 2 <= size)
    {
        const int connection = 1 + data[at] % 4;
        const size_t length = data[at + 1];
        at += 2;
        if (length == 0 || at + length > size)
            break;
        peer.HandleFrame(connection, data + at, length);
        at += length;
    }
    while (Packet* packet = peer.Receive())
        peer.DeallocatePacket(packet);
    if (at < size)
    {
        BitStream table(data + at, size - at);
        DatabaseTable read;
        DeserializeDatabaseTable(table, read);
        BitStream request(data + at, size - at);
        DatabaseRequest parsed;
        ReadDatabaseRequest(request, parsed);
    }
    peer.DetachPlugin(&nat);
    peer.DetachPlugin(&natType);
    peer.DetachPlugin(&database);
    return 0;
}
