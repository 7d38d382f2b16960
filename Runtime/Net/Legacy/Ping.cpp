/*
 * Sends ICMP echo requests on one background thread and keeps the round-trip time in a shared,
 * reference-counted object. StartPing queues an object holding two references, one for the caller
 * and one for the queue, and starts the thread if none is running. The thread takes objects from
 * the front and hands each to RunPing with the queue unlocked; RunPing stores the result and gives
 * back the queue's reference. The caller gives up its own through DestroyPing, before or after the
 * ping has run.
 */
#include "Runtime/Net/Legacy/Ping.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
constexpr int kEchoDataSize = 56;
constexpr int kReplyTimeoutMs = 1000;

int ElapsedMs(std::chrono::steady_clock::time_point start)
{
    // Whole milliseconds, rounded down: an answer after 0.9 ms counts as 0, so 0 is a valid time
    // and only -1 means no answer.
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// An unprivileged ICMP datagram socket where the system allows it, else a raw
// one (root only). The kernel fills the identifier of a datagram socket.
int OpenIcmpSocket(bool* raw)
{
    int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    *raw = false;
    if (descriptor < 0)
    {
        descriptor = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        *raw = descriptor >= 0;
    }
    return descriptor;
}

uint16_t IcmpChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (length & 1)
        sum += static_cast<uint32_t>(data[length - 1] << 8);
    // Carries out of the low 16 bits are added back in until none is left. Bytes FF FF 00 01 sum
    // to 0x10000, fold to 0x0001, and the complement 0xFFFE is stored as FF FE.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(static_cast<uint16_t>(~sum));
}

// The queue of the one ping thread.
struct PingQueue
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Ping*> pending;
    std::thread thread;
    bool running = false;
    bool busy = false;

    // The process's end waits for the ping in flight.
    ~PingQueue()
    {
        {
            // The lock must be free again before the join, because the thread needs it to leave
            // its wait.
            std::lock_guard<std::mutex> lock(mutex);
            running = false;
            wake.notify_all();
        }
        if (thread.joinable())
            thread.join();
    }
};

PingQueue& Queue()
{
    static PingQueue s_Queue;
    return s_Queue;
}

void PingThreadLoop()
{
    PingQueue& queue = Queue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    for (;;)
    {
        queue.wake.wait(lock, [&] { return !queue.pending.empty() || !queue.running; });
        // Waking with an empty queue means running was cleared. Pings still queued at that point
        // are run before the thread ends.
        if (queue.pending.empty())
            return;
        Ping* ping = queue.pending.front();
        queue.pending.pop_front();
        queue.busy = true;
        // Unlocked for the whole run, so StartPing can queue more pings while this one waits for
        // its answer.
        lock.unlock();
        RunPing(ping);
        lock.lock();
        queue.busy = false;
        queue.wake.notify_all();
    }
}
} // namespace

Ping::Ping(const String& address) : m_Address(address) {}

String Ping::GetAddress() const
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Address;
}

bool Ping::IsDone() const
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Done;
}

int Ping::GetTime() const
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Time;
}

void Ping::SetTime(int time)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Time = time;
}

void Ping::SetDone(bool done)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Done = done;
}

void Ping::Retain()
{
    CriticalSection::AutoLock lock(m_Lock);
    m_References.fetch_add(1, std::memory_order_relaxed);
}

void Ping::Release()
{
    // Only the caller that takes the count from 1 to 0 deletes. The acquire-release order makes
    // the other owners' writes visible before the destructor runs. No lock is taken here, since
    // m_Lock goes away with the object.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void RunPing(Ping* ping)
{
    ping->SetTime(-1);
    ping->SetDone(false);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    bool raw = false;
    const String address = ping->GetAddress();
    // Only a dotted IPv4 address parses; host names are not resolved. A bad address takes the same
    // path as a socket that could not be opened, leaving time at -1 and done false.
    const int descriptor = inet_pton(AF_INET, address.CStr(), &target.sin_addr) == 1 ? OpenIcmpSocket(&raw) : -1;
    if (descriptor < 0)
    {
        PrintfConsole("Ping: Error creating icmp handle\n");
        ping->Release();
        return;
    }
    uint8_t request[sizeof(icmphdr) + kEchoDataSize];
    icmphdr header = {};
    header.type = ICMP_ECHO;
    // Only the low 16 bits of the process id fit: 70000 is sent as 4464.
    header.un.echo.id = htons(static_cast<uint16_t>(getpid()));
    header.un.echo.sequence = htons(1);
    memcpy(request, &header, sizeof(header));
    memset(request + sizeof(header), 'X', kEchoDataSize);
    // Summed while the checksum field is still zero, then patched into the finished bytes; the
    // payload must be in place before this.
    const uint16_t checksum = IcmpChecksum(request, sizeof(request));
    memcpy(request + offsetof(icmphdr, checksum), &checksum, sizeof(checksum));

    const auto start = std::chrono::steady_clock::now();
    bool answered = false;
    if (sendto(descriptor, request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) ==
        static_cast<ssize_t>(sizeof(request)))
    {
        while (!answered && ElapsedMs(start) < kReplyTimeoutMs)
        {
            pollfd wait = {descriptor, POLLIN, 0};
            if (poll(&wait, 1, kReplyTimeoutMs - ElapsedMs(start)) <= 0)
                break;
            uint8_t reply[128];
            sockaddr_in source = {};
            socklen_t sourceLength = sizeof(source);
            const ssize_t got =
                recvfrom(descriptor, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&source), &sourceLength);
            // A raw socket sees the IP header first, and every echo reply of the machine.
            const size_t skip = raw && got > 0 ? static_cast<size_t>(reply[0] & 0x0F) * 4 : 0;
            // For a raw socket a first byte of 0x45 gives 5 * 4 = 20 bytes to skip, so at least 28
            // must have arrived. A failed receive, a short packet or another host's packet is
            // passed over without restarting the clock.
            if (got < static_cast<ssize_t>(skip + sizeof(icmphdr)) || source.sin_addr.s_addr != target.sin_addr.s_addr)
                continue;
            icmphdr answer;
            memcpy(&answer, reply + skip, sizeof(answer));
            // The identifier is compared only on a raw socket, because the kernel replaces ours on
            // a datagram socket.
            answered = answer.type == ICMP_ECHOREPLY && (!raw || answer.un.echo.id == header.un.echo.id);
        }
    }
    if (answered)
    {
        // Time goes in before done, so a reader that sees done also gets the final time.
        ping->SetTime(ElapsedMs(start));
        ping->SetDone(true);
    }
    else
        PrintfConsole("Ping: Error performing ICMP transmission. Possibly because of a timeout\n");
    close(descriptor);
    ping->Release();
}

Ping* StartPing(const String& address)
{
    Ping* ping = new Ping(address);
    ping->Retain();
    PingQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.pending.push_back(ping);
    if (!queue.running)
    {
        if (queue.thread.joinable())
            queue.thread.join();
        queue.running = true;
        queue.thread = std::thread(PingThreadLoop);
    }
    queue.wake.notify_all();
    return ping;
}

void DestroyPing(Ping* ping)
{
    if (ping != nullptr)
        ping->Release();
}

void ShutdownPingThread()
{
    PingQueue& queue = Queue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // Queued pings lose the queue's reference without being run; one that its caller has
        // already destroyed is deleted here.
        for (Ping* ping : queue.pending)
            ping->Release();
        queue.pending.clear();
        queue.running = false;
        queue.wake.notify_all();
    }
    if (queue.thread.joinable())
        queue.thread.join();
}
