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
    // False from the first frame a server must fail the connection for: one
    // without the mask bit on, a close frame longer than a control frame
    // may be or with a one-byte payload (1002), or a close reason that is
    // not UTF-8 (1007).
    bool Feed(const uint8_t* data, size_t size);
    // The close status a failed stream is answered with.
    uint16_t FailureStatus() const { return m_Status; }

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
    void Fail(uint16_t status);
    // A close frame's payload is complete: its reason must be UTF-8.
    void CheckClose();

    Stage m_Stage;
    int m_Need = 0;
    // Bytes of the head's closing "\r\n\r\n" seen in a row.
    int m_HeadEnd = 0;
    uint64_t m_Remaining = 0;
    bool m_Failed = false;
    uint16_t m_Status = 0;
    // The frame's opcode, its mask key, and a close frame's unmasked payload.
    uint8_t m_Opcode = 0;
    uint8_t m_Key[4] = {};
    std::vector<uint8_t> m_Close;
};

// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate,
// code point past U+10FFFF or cut sequence).
bool IsWellFormedUTF8(const uint8_t* data, size_t size);

class SNetClientStreamGuard
{
public:
    SNetClientStreamGuard() = default;
    ~SNetClientStreamGuard();
    SNetClientStreamGuard(const SNetClientStreamGuard&) = delete;
    SNetClientStreamGuard& operator=(const SNetClientStreamGuard&) = delete;

    // What the guard holds for one side at most: the client side past it
    // is not read, and a client that leaves this much of what the library
    // sent untaken counts as gone.
    static constexpr size_t kHeldLimit = 1 << 20;
    // Pumps a library that closed its end waits for the client to take what
    // it wrote before that is dropped.
    static constexpr int kLingerPumps = 2000;

    // Puts the guard between the library's descriptor and its client, the
    // connection just accepted; false (the descriptor left as it was) when no
    // socket pair can be made.
    bool Attach(int libraryDescriptor);
    // Moves what waits on both sides; false once the guard has closed both.
    // A frame the scanner fails sends the client a close with its status and
    // closes both sides, so the library sees the connection end. A client
    // that has gone (its side ended or failed, or it takes nothing) closes
    // both sides too, and what is held for either is dropped.
    bool Pump();
    // Bytes held for the two sides.
    size_t Held() const { return m_ToLibrary.size() + m_ToClient.size(); }

private:
    void Refuse(uint16_t status);
    void Close();

    int m_Client = -1;
    int m_Library = -1;
    SNetClientFrameScanner m_Scanner{true};
    std::vector<uint8_t> m_ToLibrary, m_ToClient;
    bool m_ClientEnded = false, m_LibraryEnded = false;
    int m_Lingering = 0;
};
