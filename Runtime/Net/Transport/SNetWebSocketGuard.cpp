#include "Runtime/Net/Transport/SNetWebSocketGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

bool IsWellFormedUTF8(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at < size;)
    {
        const uint8_t lead = data[at];
        size_t length = 0;
        uint32_t point = 0, least = 0;
        if (lead < 0x80)
        {
            ++at;
            continue;
        }
        if ((lead & 0xE0) == 0xC0)
            length = 2, point = lead & 0x1F, least = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            length = 3, point = lead & 0x0F, least = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            length = 4, point = lead & 0x07, least = 0x10000;
        else
            return false;
        if (size - at < length)
            return false;
        for (size_t i = 1; i < length; ++i)
        {
            if ((data[at + i] & 0xC0) != 0x80)
                return false;
            point = point << 6 | (data[at + i] & 0x3F);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

void SNetClientFrameScanner::Fail(uint16_t status)
{
    m_Failed = true;
    m_Status = status;
}

void SNetClientFrameScanner::CheckClose()
{
    if (m_Close.size() == 1)
        Fail(1002);
    else if (m_Close.size() > 2 && !IsWellFormedUTF8(m_Close.data() + 2, m_Close.size() - 2))
        Fail(1007);
    m_Close.clear();
}

bool SNetClientFrameScanner::Feed(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at < size && !m_Failed;)
    {
        if (m_Stage == kPayload)
        {
            const uint64_t skip = std::min<uint64_t>(m_Remaining, size - at);
            if (m_Opcode == 8)
                for (size_t i = 0; i < skip; ++i)
                    m_Close.push_back(static_cast<uint8_t>(data[at + i] ^ m_Key[m_Close.size() % 4]));
            at += static_cast<size_t>(skip);
            m_Remaining -= skip;
            if (m_Remaining == 0)
            {
                if (m_Opcode == 8)
                    CheckClose();
                m_Stage = kHead;
            }
            continue;
        }
        const uint8_t byte = data[at++];
        switch (m_Stage)
        {
        case kHandshake:
            // "\r\n\r\n": CR at even places, LF at odd ones.
            if (byte == ((m_HeadEnd & 1) == 0 ? '\r' : '\n'))
                ++m_HeadEnd;
            else
                m_HeadEnd = byte == '\r' ? 1 : 0;
            if (m_HeadEnd == 4)
                m_Stage = kHead;
            break;
        case kHead:
            m_Opcode = byte & 0x0F;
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
                m_Stage = m_Remaining != 0 ? kPayload : kHead;
                if (m_Remaining == 0 && m_Opcode == 8)
                    CheckClose();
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

void SNetClientStreamGuard::Refuse(uint16_t status)
{
    // A close frame with the status, unmasked as a server's are.
    std::vector<uint8_t> close = {0x88, 0x02, static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)};
    WriteFrom(m_Client, close);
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
        Refuse(m_Scanner.FailureStatus());
        return false;
    }
    if (!WriteFrom(m_Library, m_ToLibrary))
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
