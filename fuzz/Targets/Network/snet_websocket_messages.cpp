// WebSocket messages into the transport's WebSocket host, as the library's
// receive callback hands them over: the input is a list of fragments, each a
// flags byte (bit 0 first, bit 1 final), a length byte and its bytes, all on
// one connected record; the events are then collected with a small buffer and
// a large one.

#include "Runtime/Net/Transport/SNetWebSocketHost.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<SNetWebSocketHost> s_Host = []
    {
        SNetConnectionConfig config;
        config.AddChannel(3);
        return SNetWebSocketHost::Create(SNetHostTopology(config, 2), "127.0.0.1", 0, 64);
    }();
    if (!s_Host)
        return 0;
    const int connection = s_Host->AdoptConnection();
    for (size_t at = 0; at + 1 < size;)
    {
        const uint8_t flags = data[at++];
        const size_t length = data[at++] * 64u;
        const size_t take = length < size - at ? length : size - at;
        s_Host->OnFragment(connection, data + at, take, flags & 1, flags & 2);
        at += take;
    }
    s_Host->OnFragment(connection, nullptr, 0, false, true);
    static std::vector<uint8_t> buffer(64 * 128);
    int id = 0, channel = 0, received = 0;
    uint8_t error = 0;
    while (s_Host->Receive(&id, &channel, buffer.data(), 4, &received, &error) != EventNothing)
        if (error != ErrNone)
            s_Host->Receive(&id, &channel, buffer.data(), static_cast<int>(buffer.size()), &received, &error);
    // The record goes back to the free ids through a reported close.
    s_Host->CloseAdopted(connection);
    while (s_Host->Receive(&id, &channel, buffer.data(), static_cast<int>(buffer.size()), &received, &error) !=
           EventNothing)
    {
    }
    return 0;
}
