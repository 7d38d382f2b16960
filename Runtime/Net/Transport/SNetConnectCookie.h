#pragma once

// The stateless answer to a direct connect request. A request proves
// nothing of its sender, so the host keeps nothing for it: it answers with
// the ping the protocol expects, offering a connection id, and takes that
// connection only when the requester's first ping comes back carrying the
// session the answer gave. That session (and the answer's packet id) is a
// keyed hash of the requester's address and port, its connection id and
// session, the connection offered and the time, so only a requester that
// received the answer can complete, and an answer is good for one to two
// epochs.

#include <cstdint>

#include <sys/socket.h>

struct SNetCookieKey
{
    uint64_t k0 = 0, k1 = 0;
};

// A key from the system's random source.
SNetCookieKey NewSNetCookieKey();

constexpr uint32_t kSNetCookieEpochMs = 8192;

struct SNetCookie
{
    uint16_t session = 0; // odd, as every session
    uint16_t packetId = 0;
};

// The answer's session and packet id for a requester at an epoch
// (the clock in ms over kSNetCookieEpochMs).
SNetCookie MakeSNetCookie(const SNetCookieKey& key, const sockaddr_storage& from, unsigned fromLength,
                          uint16_t requesterConnection, uint16_t requesterSession, uint16_t offered, uint32_t epoch);

// SipHash-2-4 of the bytes under the key.
uint64_t SNetSipHash(const SNetCookieKey& key, const uint8_t* data, size_t size);
