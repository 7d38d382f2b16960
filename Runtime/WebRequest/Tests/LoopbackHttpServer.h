#pragma once

// An HTTP/1.1 server of the tests' own on 127.0.0.1 (a free port): each
// connection gets one response from the responder and is closed. Requests
// are recorded with their headers and decoded bodies. With a certificate and
// key it speaks TLS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP socket bound to 127.0.0.1 on a free port, which port receives.
inline int BindLoopbackSocket(int& port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

struct RecordedRequest
{
    std::string method;
    std::string target;
    // Names in lower case.
    std::map<std::string, std::string> headers;
    // Names as sent, in the order they came.
    std::vector<std::string> names;
    std::string body;

    bool Has(const std::string& name) const { return headers.count(name) != 0; }
    std::string Header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A complete response closing its connection.
inline std::string HttpResponse(int code, const std::string& reason, const std::string& body,
                                const std::string& extraHeaders = "")
{
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// The start of a response, then the connection held open (nothing more
// sent) until done is set, or for at most about ten seconds: a client that
// waits for the rest of the body shows by its wait.
inline std::function<void(const RecordedRequest&, const std::function<bool(const char*, size_t)>&)>
HoldAfter(std::string start, const std::atomic<bool>& done)
{
    return [start, &done](const RecordedRequest&, const std::function<bool(const char*, size_t)>& write)
    {
        write(start.data(), start.size());
        for (int i = 0; i < 2000 && !done.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
}

class LoopbackHttpServer
{
public:
    using Responder = std::function<std::string(const RecordedRequest&)>;
    // Sends the response itself (for bodies sent in parts); false ends the connection.
    using Writer = std::function<bool(const char*, size_t)>;
    using StreamingResponder = std::function<void(const RecordedRequest&, const Writer&)>;

    explicit LoopbackHttpServer(Responder responder, const std::string& certificate = "", const std::string& key = "")
        : LoopbackHttpServer(StreamingResponder(
                                 [responder](const RecordedRequest& r, const Writer& write)
                                 {
                                     const std::string response = responder(r);
                                     write(response.data(), response.size());
                                 }),
                             certificate, key)
    {
    }

    LoopbackHttpServer(StreamingResponder responder, const std::string& certificate, const std::string& key)
        : m_Responder(std::move(responder))
    {
        if (!certificate.empty())
        {
            m_Tls = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_file(m_Tls, certificate.c_str(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(m_Tls, key.c_str(), SSL_FILETYPE_PEM);
        }
        m_Listener = BindLoopbackSocket(m_Port);
        listen(m_Listener, 16);
        m_Thread = std::thread([this] { Accept(); });
    }

    ~LoopbackHttpServer()
    {
        m_Stop.store(true);
        m_Thread.join();
        for (std::thread& connection : m_Connections)
            connection.join();
        close(m_Listener);
        if (m_Tls != nullptr)
            SSL_CTX_free(m_Tls);
    }

    int Port() const { return m_Port; }
    std::string Url(const std::string& path = "/") const
    {
        return std::string(m_Tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    std::vector<RecordedRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    struct Connection
    {
        int socket;
        SSL* tls;
        int Read(char* buffer, int size)
        {
            return tls != nullptr ? SSL_read(tls, buffer, size) : static_cast<int>(recv(socket, buffer, size, 0));
        }
        bool Write(const char* data, size_t size)
        {
            while (size > 0)
            {
                const int n = tls != nullptr ? SSL_write(tls, data, static_cast<int>(size))
                                             : static_cast<int>(send(socket, data, size, MSG_NOSIGNAL));
                if (n <= 0)
                    return false;
                data += n;
                size -= static_cast<size_t>(n);
            }
            return true;
        }
    };

    void Accept()
    {
        while (!m_Stop.load())
        {
            pollfd listener = {m_Listener, POLLIN, 0};
            if (poll(&listener, 1, 20) <= 0)
                continue;
            const int socket = accept(m_Listener, nullptr, nullptr);
            if (socket >= 0)
                m_Connections.emplace_back([this, socket] { Serve(socket); });
        }
    }

    void Serve(int socket)
    {
        timeval timeout = {10, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        Connection connection{socket, nullptr};
        if (m_Tls != nullptr)
        {
            connection.tls = SSL_new(m_Tls);
            SSL_set_fd(connection.tls, socket);
            if (SSL_accept(connection.tls) <= 0)
            {
                SSL_free(connection.tls);
                close(socket);
                return;
            }
        }
        RecordedRequest request;
        if (ReadRequest(connection, request))
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Requests.push_back(request);
            }
            m_Responder(request, [&connection](const char* data, size_t size) { return connection.Write(data, size); });
        }
        if (connection.tls != nullptr)
        {
            SSL_shutdown(connection.tls);
            SSL_free(connection.tls);
        }
        shutdown(socket, SHUT_RDWR);
        close(socket);
    }

    // Bytes until the buffer holds at least count past start.
    static bool Fill(Connection& connection, std::string& buffer, size_t count)
    {
        char chunk[16384];
        while (buffer.size() < count)
        {
            const int n = connection.Read(chunk, sizeof(chunk));
            if (n <= 0)
                return false;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        return true;
    }

    static bool FillUntil(Connection& connection, std::string& buffer, const char* marker, size_t from, size_t& at)
    {
        while ((at = buffer.find(marker, from)) == std::string::npos)
            if (!Fill(connection, buffer, buffer.size() + 1))
                return false;
        return true;
    }

    static bool ReadRequest(Connection& connection, RecordedRequest& request)
    {
        std::string buffer;
        size_t end = 0;
        if (!FillUntil(connection, buffer, "\r\n\r\n", 0, end))
            return false;
        const std::string head = buffer.substr(0, end);
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        request.method = requestLine.substr(0, requestLine.find(' '));
        request.target =
            requestLine.substr(request.method.size() + 1, requestLine.rfind(' ') - request.method.size() - 1);
        while (lineEnd != std::string::npos && lineEnd < head.size())
        {
            const size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line =
                head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                std::string name = line.substr(0, colon);
                request.names.push_back(name);
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                request.headers[name] = line.substr(std::min(line.size(), colon + 2));
            }
            lineEnd = next;
        }
        if (request.Header("expect") == "100-continue")
            connection.Write("HTTP/1.1 100 Continue\r\n\r\n", 25);
        size_t position = end + 4;
        if (request.Header("transfer-encoding") == "chunked")
        {
            for (;;)
            {
                size_t sizeEnd = 0;
                if (!FillUntil(connection, buffer, "\r\n", position, sizeEnd))
                    return false;
                const size_t size = std::strtoul(buffer.substr(position, sizeEnd - position).c_str(), nullptr, 16);
                position = sizeEnd + 2;
                if (!Fill(connection, buffer, position + size + 2))
                    return false;
                request.body.append(buffer, position, size);
                position += size + 2;
                if (size == 0)
                    return true;
            }
        }
        const size_t length = std::strtoul(request.Header("content-length").c_str(), nullptr, 10);
        if (!Fill(connection, buffer, position + length))
            return false;
        request.body = buffer.substr(position, length);
        return true;
    }

    StreamingResponder m_Responder;
    SSL_CTX* m_Tls = nullptr;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    std::vector<std::thread> m_Connections;
    std::mutex m_Mutex;
    std::vector<RecordedRequest> m_Requests;
};
