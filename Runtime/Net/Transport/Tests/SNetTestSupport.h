#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Net/Transport/SNetPacket.h"

// Collects what the console (standard output) receives while it lives: the
// transport's threads print their warnings there.
class ConsoleText
{
public:
    ConsoleText()
    {
        fflush(stdout);
        m_File = tmpfile();
        m_Saved = dup(STDOUT_FILENO);
        dup2(fileno(m_File), STDOUT_FILENO);
    }
    ~ConsoleText()
    {
        fflush(stdout);
        dup2(m_Saved, STDOUT_FILENO);
        close(m_Saved);
        fclose(m_File);
    }
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

    std::string Text()
    {
        fflush(stdout);
        std::string text;
        rewind(m_File);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    FILE* m_File;
    int m_Saved;
};

// Connect requests to a port on 127.0.0.1 from three threads, each sending
// from 40 sockets on 127.0.0.2 .. 127.0.0.41, with random ids and sessions
// and the given configuration checksum, about 16,000 a second each (a flood
// the host reads, not one the kernel drops for it), until it goes.
class ConnectRequestFlood
{
public:
    ConnectRequestFlood(int port, uint32_t checksum)
    {
        for (int thread = 0; thread < 3; ++thread)
            m_Threads.emplace_back([this, port, checksum, thread] { Run(port, checksum, thread); });
    }
    ~ConnectRequestFlood()
    {
        m_Stop = true;
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    ConnectRequestFlood(const ConnectRequestFlood&) = delete;
    ConnectRequestFlood& operator=(const ConnectRequestFlood&) = delete;

    uint64_t Sent() const { return m_Sent.load(); }
    // False when the flood has not sent that many within the time.
    bool WaitForSent(uint64_t count, int milliseconds = 10000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (m_Sent.load() < count)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    void Run(int port, uint32_t checksum, int seed)
    {
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<int> sockets;
        for (uint32_t i = 0; i < 40; ++i)
        {
            const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in local = {};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(0x7F000002u + i);
            if (bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0)
                sockets.push_back(descriptor);
            else
                close(descriptor);
        }
        std::mt19937 random(static_cast<unsigned>(seed));
        uint8_t request[kSNetConnectRequestSize];
        uint8_t drain[64];
        for (uint32_t n = 0; !m_Stop.load(std::memory_order_relaxed) && !sockets.empty(); ++n)
        {
            const int descriptor = sockets[n % sockets.size()];
            WriteSNetConnectRequest(request,
                                    {static_cast<uint16_t>(random()), static_cast<uint16_t>(random() | 1),
                                     static_cast<uint16_t>(random() % 60000 + 1), 0},
                                    1, checksum);
            if (sendto(descriptor, request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&target),
                       sizeof(target)) > 0)
                m_Sent.fetch_add(1, std::memory_order_relaxed);
            while (recv(descriptor, drain, sizeof(drain), 0) > 0)
            {
            }
            if (n % 64 == 63)
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        for (int descriptor : sockets)
            close(descriptor);
    }

    std::atomic<bool> m_Stop{false};
    std::atomic<uint64_t> m_Sent{0};
    std::vector<std::thread> m_Threads;
};
