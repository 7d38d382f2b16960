#include "Runtime/Net/Transport/SNetWebSocketGuard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace
{
// Bytes held for a side that does not take them before reading stops.
constexpr size_t kHeldLimit = 1 << 20;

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
} // namespace

bool SNetClientFrameScanner::Feed(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at < size && !m_Failed;)
    {
        if (m_Stage == kPayload)
        {
            const uint64_t skip = std::min<uint64_t>(m_Remaining, size - at);
            at += static_cast<size_t>(skip);
            m_Remaining -= skip;
            if (m_Remaining == 0)
                m_Stage = kHead;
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
            m_Stage = kLength;
            break;
        case kLength:
            if ((byte & 0x80) == 0)
            {
                m_Failed = true;
                break;
            }
            m_Remaining = byte & 0x7F;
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
            if (--m_Need == 0)
                m_Stage = m_Remaining != 0 ? kPayload : kHead;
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
    // A close frame of status 1002, unmasked as a server's are.
    std::vector<uint8_t> close = {0x88, 0x02, 0x03, 0xEA};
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
    if (!WriteFrom(m_Library, m_ToLibrary))
        m_LibraryEnded = true;
    if (m_ClientEnded && m_ToLibrary.empty() && !m_LibraryShut)
    {
        shutdown(m_Library, SHUT_WR);
        m_LibraryShut = true;
    }
    if (!m_LibraryEnded)
        m_LibraryEnded = !ReadInto(m_Library, m_ToClient, &added);
    if (!WriteFrom(m_Client, m_ToClient))
        m_ClientEnded = true;
    // The library closed its end: what it wrote goes out first.
    if (m_LibraryEnded && (m_ToClient.empty() || m_ClientEnded))
    {
        Close();
        return false;
    }
    return true;
}
