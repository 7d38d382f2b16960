/*
 * Measures one ICMP echo round trip on a detached thread and publishes it through a state block
 * shared with the record. The constructor starts the thread, EchoRoundTrip does the blocking work,
 * and the thread stores the time before the done flag. GetTime checks that flag first, so callers
 * can poll both without blocking.
 */
#include "Runtime/Net/Ping.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
constexpr int kReplyTimeoutMs = 2000;

// The round trip in milliseconds, or -1.
int EchoRoundTrip(const std::string& address)
{
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1)
        return -1;
    const int socketHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (socketHandle < 0)
        return -1;
    // The identifier and checksum stay zero because the kernel fills them in for an ICMP datagram
    // socket.
    icmphdr request = {};
    request.type = ICMP_ECHO;
    request.un.echo.sequence = htons(1);
    const auto start = std::chrono::steady_clock::now();
    int result = -1;
    if (sendto(socketHandle, &request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof(target)) == static_cast<ssize_t>(sizeof(request)))
    {
        for (;;)
        {
            // The time-out covers the whole wait, not each packet: after an unrelated packet at
            // 500 ms, poll gets the remaining 1500 ms.
            const int elapsed = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
            if (elapsed >= kReplyTimeoutMs)
                break;
            pollfd wait = {socketHandle, POLLIN, 0};
            if (poll(&wait, 1, kReplyTimeoutMs - elapsed) <= 0)
                break;
            icmphdr reply = {};
            const ssize_t got = recv(socketHandle, &reply, sizeof(reply), 0);
            // A short packet, a failed receive or another ICMP type falls through and the wait
            // goes on.
            if (got >= static_cast<ssize_t>(sizeof(reply)) && reply.type == ICMP_ECHOREPLY)
            {
                result = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count());
                break;
            }
        }
    }
    close(socketHandle);
    return result;
}
} // namespace

PingRecord::PingRecord(const String& address) : m_Address(address), m_State(std::make_shared<State>())
{
    // The thread keeps the state alive on its own: a record released before
    // the reply does not wait for it.
    std::shared_ptr<State> state = m_State;
    std::string text = address.CStr();
    std::thread(
        [state, text]
        {
            state->time.store(EchoRoundTrip(text), std::memory_order_relaxed);
            // Release pairs with the acquire in IsDone, so a reader that sees done also sees the
            // time, even though that is stored relaxed.
            state->done.store(true, std::memory_order_release);
        })
        .detach();
}

PingRecord::~PingRecord() = default;

bool PingRecord::IsDone() const
{
    return m_State->done.load(std::memory_order_acquire);
}

int PingRecord::GetTime() const
{
    return IsDone() ? m_State->time.load(std::memory_order_relaxed) : -1;
}

PingRecord* StartPing(const String& address)
{
    return new PingRecord(address);
}

void DestroyPing(PingRecord* ping)
{
    delete ping;
}
