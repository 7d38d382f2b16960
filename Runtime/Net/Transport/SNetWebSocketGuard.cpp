#include "Runtime/Net/Transport/SNetWebSocketGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Runtime/Net/Transport/SNetWebSocketHandshake.h"

namespace
{
constexpr size_t kHeldLimit = SNetClientStreamGuard::kHeldLimit;

// Reads what waits into the buffer; false when the side ended (or failed).
bool ReadInto(int descriptor, std::vector<uint8_t>& out, size_t* added)
{
    uint8_t buffer[65536];
    *added = 0;
    while (out.size() < kHeldLimit)
    {
        const ssize_t n = recv(descriptor, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0)
        {
            out.insert(out.end(), buffer, buffer + n);
            *added += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// Writes what the side takes; false when it failed.
bool WriteFrom(int descriptor, std::vector<uint8_t>& held)
{
    size_t done = 0;
    while (done < held.size())
    {
        const ssize_t n = send(descriptor, held.data() + done, held.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            held.erase(held.begin(), held.begin() + static_cast<long>(done));
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    held.clear();
    return true;
}

// Whether the peer of a socket has shut its side or failed, without reading.
bool HungUp(int descriptor)
{
    pollfd state = {descriptor, POLLRDHUP, 0};
    return poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}
} // namespace

bool UTF8Checker::Feed(uint8_t byte)
{
    if (m_Need == 0)
    {
        if (byte < 0x80)
            return true;
        if ((byte & 0xE0) == 0xC0)
            m_Need = 1, m_Point = byte & 0x1F, m_Least = 0x80;
        else if ((byte & 0xF0) == 0xE0)
            m_Need = 2, m_Point = byte & 0x0F, m_Least = 0x800;
        else if ((byte & 0xF8) == 0xF0)
            m_Need = 3, m_Point = byte & 0x07, m_Least = 0x10000;
        else
            return false;
        return true;
    }
    if ((byte & 0xC0) != 0x80)
        return false;
    m_Point = m_Point << 6 | (byte & 0x3F);
    if (--m_Need != 0)
        return true;
    return m_Point >= m_Least && m_Point <= 0x10FFFF && (m_Point < 0xD800 || m_Point > 0xDFFF);
}

bool IsWellFormedUTF8(const uint8_t* data, size_t size)
{
    UTF8Checker checker;
    for (size_t i = 0; i < size; ++i)
        if (!checker.Feed(data[i]))
            return false;
    return checker.AtBoundary();
}

void SNetClientFrameScanner::Fail(uint16_t status)
{
    m_Failed = true;
    m_Status = status;
}

void SNetClientFrameScanner::TakeHeadByte(uint8_t byte)
{
    m_Head.push_back(static_cast<char>(byte));
    const size_t size = m_Head.size();
    // A line ended by a bare LF is a bad request at once: a head of such
    // lines never ends in CR LF CR LF and would otherwise wait unanswered.
    if (byte == '\n' && (size < 2 || m_Head[size - 2] != '\r'))
        Fail(400);
    else if (size >= 4 && m_Head.compare(size - 4, 4, "\r\n\r\n") == 0)
    {
        if (const uint16_t refusal = CheckWebSocketUpgrade(m_Head.data(), size); refusal != 0)
            Fail(refusal);
        else
            m_Stage = kHead;
        m_Head = std::string();
    }
    else if (size >= kMaxWebSocketHandshakeHead)
        Fail(400);
}

void SNetClientFrameScanner::TakePayloadByte(uint8_t byte)
{
    const uint8_t plain = static_cast<uint8_t>(byte ^ m_Key[m_Position++ % 4]);
    if (m_Opcode == 8)
        m_Close.push_back(plain);
    else if (m_Opcode < 8 && m_InText && !m_Text.Feed(plain))
        Fail(1007);
}

void SNetClientFrameScanner::EndFrame()
{
    m_Stage = kHead;
    if (m_Opcode == 8)
    {
        if (m_Close.size() == 1)
            Fail(1002);
        else if (m_Close.size() > 2 && !IsWellFormedUTF8(m_Close.data() + 2, m_Close.size() - 2))
            Fail(1007);
        m_Close.clear();
    }
    else if (m_Opcode < 8 && m_Final && m_InText)
    {
        // The message ends here: no sequence may be left cut.
        if (!m_Text.AtBoundary())
            Fail(1007);
        m_InText = false;
    }
}

bool SNetClientFrameScanner::Feed(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at < size && !m_Failed;)
    {
        if (m_Stage == kPayload)
        {
            const uint64_t skip = std::min<uint64_t>(m_Remaining, size - at);
            if (m_Opcode == 8 || (m_Opcode < 8 && m_InText))
                for (size_t i = 0; i < skip && !m_Failed; ++i)
                    TakePayloadByte(data[at + i]);
            at += static_cast<size_t>(skip);
            m_Remaining -= skip;
            if (m_Remaining == 0 && !m_Failed)
                EndFrame();
            continue;
        }
        const uint8_t byte = data[at++];
        switch (m_Stage)
        {
        case kHandshake:
            TakeHeadByte(byte);
            break;
        case kHead:
            m_Opcode = byte & 0x0F;
            m_Final = (byte & 0x80) != 0;
            // A text message starts; a binary one, or any other data frame
            // but a continuation, ends what text was under way.
            if (m_Opcode == 1)
                m_InText = true, m_Text = UTF8Checker();
            else if (m_Opcode != 0 && m_Opcode < 8)
                m_InText = false;
            m_Stage = kLength;
            break;
        case kLength:
            if ((byte & 0x80) == 0)
            {
                Fail(1002);
                break;
            }
            m_Remaining = byte & 0x7F;
            if (m_Opcode == 8 && m_Remaining > 125)
            {
                Fail(1002); // a control frame carries at most 125 bytes
                break;
            }
            m_Need = m_Remaining == 126 ? 2 : m_Remaining == 127 ? 8 : 0;
            if (m_Need != 0)
                m_Remaining = 0;
            m_Stage = m_Need != 0 ? kExtended : kKey;
            if (m_Need == 0)
                m_Need = 4;
            break;
        case kExtended:
            m_Remaining = m_Remaining << 8 | byte;
            if (--m_Need == 0)
            {
                m_Need = 4;
                m_Stage = kKey;
            }
            break;
        case kKey:
            m_Key[4 - m_Need] = byte;
            if (--m_Need == 0)
            {
                m_Position = 0;
                m_Stage = kPayload;
                if (m_Remaining == 0)
                    EndFrame();
            }
            break;
        case kPayload:
            break;
        }
    }
    return !m_Failed;
}

SNetClientStreamGuard::~SNetClientStreamGuard()
{
    Close();
}

bool SNetClientStreamGuard::Attach(int libraryDescriptor)
{
    int pair[2];
    if (libraryDescriptor < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    const int client = fcntl(libraryDescriptor, F_DUPFD_CLOEXEC, 0);
    if (client < 0 || dup3(pair[0], libraryDescriptor, O_CLOEXEC) < 0)
    {
        if (client >= 0)
            close(client);
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    close(pair[0]);
    fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
    m_Client = client;
    m_Library = pair[1];
    return true;
}

void SNetClientStreamGuard::Refuse()
{
    const uint16_t status = m_Scanner.FailureStatus();
    std::vector<uint8_t> answer;
    if (m_Scanner.FailedInHandshake())
    {
        // Never upgraded: an HTTP status.
        size_t length = 0;
        const char* response = WebSocketRefusalResponse(status, &length);
        answer.assign(response, response + length);
    }
    else // a close frame with the status, unmasked as a server's are
        answer = {0x88, 0x02, static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)};
    WriteFrom(m_Client, answer);
    Close();
}

void SNetClientStreamGuard::Close()
{
    if (m_Client >= 0)
        close(m_Client);
    if (m_Library >= 0)
        close(m_Library);
    m_Client = m_Library = -1;
    m_ToLibrary = {};
    m_ToClient = {};
}

bool SNetClientStreamGuard::Pump()
{
    if (m_Client < 0)
        return false;
    const size_t checked = m_ToLibrary.size();
    size_t added = 0;
    if (!m_ClientEnded)
        m_ClientEnded = !ReadInto(m_Client, m_ToLibrary, &added);
    if (!m_Scanner.Feed(m_ToLibrary.data() + checked, added))
    {
        Refuse();
        return false;
    }
    // The library reads the handshake once it has passed whole.
    if (m_Scanner.PastHandshake() && !WriteFrom(m_Library, m_ToLibrary))
        m_LibraryEnded = true;
    // Not read while the library's side is full: asked whether it is still there.
    if (!m_ClientEnded && m_ToLibrary.size() >= kHeldLimit)
        m_ClientEnded = HungUp(m_Client);
    // A client gone: the library's end closes too (what it already took it
    // still reads, then sees the end), and what is held goes.
    if (m_ClientEnded)
    {
        Close();
        return false;
    }
    if (!m_LibraryEnded)
        m_LibraryEnded = !ReadInto(m_Library, m_ToClient, &added);
    // A client that fails, or leaves a full measure of what it was sent untaken, is gone.
    if (!WriteFrom(m_Client, m_ToClient) || m_ToClient.size() >= kHeldLimit)
    {
        Close();
        return false;
    }
    // The library closed its end: what it wrote goes out first, for a while.
    if (m_LibraryEnded && (m_ToClient.empty() || ++m_Lingering > kLingerPumps))
    {
        Close();
        return false;
    }
    return true;
}
