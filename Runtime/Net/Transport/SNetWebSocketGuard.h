#pragma once

// The WebSocket host's check of what accepted clients send. libwebsockets
// takes frames without a mask from a client and text that is not UTF-8,
// which RFC 6455 forbids (a server must close such a connection), tells its
// callbacks nothing of the mask, and upgrades handshakes a server must
// refuse. So each accepted connection's stream passes through a guard: the
// library's descriptor becomes one end of a socket pair, the guard moves the
// bytes between the client's socket and the other end, checks the
// handshake's head before the library reads it, and follows the client's
// frames on the way in. The guard is put in place when the connection is
// accepted, before the library reads a byte, so frames that arrive with the
// handshake pass it too. Reactor thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Checks UTF-8 a byte at a time, across the pieces of a message.
class UTF8Checker
{
public:
    // False from the first byte that cannot continue well-formed UTF-8 (no
    // overlong form, surrogate or code point past U+10FFFF).
    bool Feed(uint8_t byte);
    // No sequence is left unfinished.
    bool AtBoundary() const { return m_Need == 0; }

private:
    int m_Need = 0;
    uint32_t m_Point = 0, m_Least = 0;
};

// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate,
// code point past U+10FFFF or cut sequence).
bool IsWellFormedUTF8(const uint8_t* data, size_t size);

// Follows the frames of a client's byte stream, in pieces of any size.
class SNetClientFrameScanner
{
public:
    // `afterHandshake`: the stream starts with the HTTP upgrade request,
    // whose head (up to its empty line) is taken and checked first.
    explicit SNetClientFrameScanner(bool afterHandshake = false) : m_Stage(afterHandshake ? kHandshake : kHead) {}
    // False from the first fault a server must fail the connection for: a
    // handshake it must refuse (CheckWebSocketUpgrade, or a head past its
    // longest), a frame without the mask bit on, a close frame longer than a
    // control frame may be or with a one-byte payload (1002), or a text
    // message or close reason that is not UTF-8 (1007).
    bool Feed(const uint8_t* data, size_t size);
    // The close status a failed stream is answered with, or (failed in the
    // handshake) the HTTP status.
    uint16_t FailureStatus() const { return m_Status; }
    bool FailedInHandshake() const { return m_Failed && m_Stage == kHandshake; }
    // The head has passed (or there was none): the library may read.
    bool PastHandshake() const { return m_Stage != kHandshake; }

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
    void TakeHeadByte(uint8_t byte);
    void TakePayloadByte(uint8_t byte);
    // A frame's payload is complete: a close reason and a whole text
    // message must be UTF-8.
    void EndFrame();

    Stage m_Stage;
    int m_Need = 0;
    std::string m_Head;
    uint64_t m_Remaining = 0;
    uint64_t m_Position = 0;
    bool m_Failed = false;
    uint16_t m_Status = 0;
    // The frame's opcode, final bit and mask key, a close frame's unmasked
    // payload, and the text message under way.
    uint8_t m_Opcode = 0;
    bool m_Final = false;
    uint8_t m_Key[4] = {};
    std::vector<uint8_t> m_Close;
    bool m_InText = false;
    UTF8Checker m_Text;
};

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
    // The library reads nothing before the handshake's head has passed the
    // scanner: a refused head is answered with its HTTP status. A frame the
    // scanner fails sends the client a close with its status. Either closes
    // both sides, so the library sees the connection end. A client
    // that has gone (its side ended or failed, or it takes nothing) closes
    // both sides too, and what is held for either is dropped.
    bool Pump();
    // Bytes held for the two sides.
    size_t Held() const { return m_ToLibrary.size() + m_ToClient.size(); }

private:
    // Answers the scanner's failure and closes both sides.
    void Refuse();
    void Close();

    int m_Client = -1;
    int m_Library = -1;
    SNetClientFrameScanner m_Scanner{true};
    std::vector<uint8_t> m_ToLibrary, m_ToClient;
    bool m_ClientEnded = false, m_LibraryEnded = false;
    int m_Lingering = 0;
};
