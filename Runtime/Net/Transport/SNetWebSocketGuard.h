#pragma once

// The WebSocket host's check of what accepted clients send. libwebsockets
// takes frames without a mask from a client, which RFC 6455 forbids (a
// server must close such a connection), and tells its callbacks nothing of
// the mask. So each accepted connection's stream passes through a guard: the
// library's descriptor becomes one end of a socket pair, the guard moves the
// bytes between the client's socket and the other end, and follows the
// client's frame headers on the way in. The guard is put in place when the
// connection is accepted, before the library reads a byte, so frames that
// arrive with the handshake pass it too. Reactor thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

// Follows the frames of a client's byte stream, in pieces of any size.
class SNetClientFrameScanner
{
public:
    // `afterHandshake`: the stream starts with the HTTP upgrade request,
    // whose head (up to its empty line) is passed over first.
    explicit SNetClientFrameScanner(bool afterHandshake = false) : m_Stage(afterHandshake ? kHandshake : kHead) {}
    // False from the first frame without the mask bit on.
    bool Feed(const uint8_t* data, size_t size);

private:
    enum Stage
    {
        kHandshake,
        kHead,
        kLength,
        kExtended,
        kKey,
        kPayload,
    };
    Stage m_Stage;
    int m_Need = 0;
    // Bytes of the head's closing "\r\n\r\n" seen in a row.
    int m_HeadEnd = 0;
    uint64_t m_Remaining = 0;
    bool m_Failed = false;
};

class SNetClientStreamGuard
{
public:
    SNetClientStreamGuard() = default;
    ~SNetClientStreamGuard();
    SNetClientStreamGuard(const SNetClientStreamGuard&) = delete;
    SNetClientStreamGuard& operator=(const SNetClientStreamGuard&) = delete;

    // Puts the guard between the library's descriptor and its client, the
    // connection just accepted; false (the descriptor left as it was) when no
    // socket pair can be made.
    bool Attach(int libraryDescriptor);
    // Moves what waits on both sides; false once both sides are closed. A
    // frame without a mask sends the client a close of status 1002
    // (protocol error) and closes both sides, so the library sees the
    // connection end.
    bool Pump();

private:
    void Refuse();
    void Close();

    int m_Client = -1;
    int m_Library = -1;
    SNetClientFrameScanner m_Scanner{true};
    std::vector<uint8_t> m_ToLibrary, m_ToClient;
    bool m_ClientEnded = false, m_LibraryEnded = false, m_LibraryShut = false;
};
