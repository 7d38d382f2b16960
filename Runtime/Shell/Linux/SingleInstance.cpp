#include "Runtime/Shell/Linux/SingleInstance.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/KnownFolders.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"

namespace
{
constexpr size_t kIdentityLength = 30;
constexpr int kAnswerTimeoutMilliseconds = 200;

// Requests between the copies: {kind, message} as two 32-bit words; each
// answer is one 32-bit word.
enum RequestKind : uint32_t
{
    kRequestIdentity = 1,
    kRequestActivate = 2,
};

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A folder only this user can enter: its own runtime folder, or one made
// below the temporary folder. Empty when neither is usable.
String UserRuntimeFolder()
{
    struct stat info;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid())
        return String(runtime, kMemString);
    String folder = GetSystemTemporaryFolder();
    folder.Append(FormatString("sorvi-%u", unsigned(getuid())));
    mkdir(folder.CStr(), 0700);
    if (lstat(folder.CStr(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0)
        return String();
    return folder;
}

bool MakeSocketAddress(const String& path, sockaddr_un& address)
{
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.Empty() || path.Length() >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, path.CStr(), path.Length());
    return true;
}

bool SendRequest(int connection, uint32_t kind, uint32_t message)
{
    const uint32_t request[2] = {kind, message};
    return send(connection, request, sizeof(request), MSG_NOSIGNAL) == ssize_t(sizeof(request));
}

// The other copy's answer, waiting at most the answer time.
bool ReceiveAnswer(int connection, uint32_t& answer)
{
    pollfd wait = {connection, POLLIN, 0};
    int ready;
    do
        ready = poll(&wait, 1, kAnswerTimeoutMilliseconds);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    return recv(connection, &answer, sizeof(answer), MSG_DONTWAIT) == ssize_t(sizeof(answer));
}

void CloseDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}
} // namespace

String SingleInstance::MakeIdentity(const String& applicationPath)
{
    const size_t length = applicationPath.Length();
    String identity =
        length > kIdentityLength ? applicationPath.Substr(length - kIdentityLength) : String(applicationPath);
    char* characters = identity.GetMutableData();
    for (size_t i = 0; i < identity.Length(); ++i)
    {
        if (!IsAsciiLetterOrDigit(characters[i]))
            characters[i] = '-';
    }
    return identity;
}

SingleInstance::SingleInstance(const String& identity) : m_Identity(identity)
{
    for (int& connection : m_Connections)
        connection = -1;
    String messageName(m_Identity);
    messageName.Append("IdentityMessage");
    m_IdentityMessage = RegisterWindowMessageName(messageName.CStr());
}

SingleInstance::~SingleInstance()
{
    for (int& connection : m_Connections)
        CloseDescriptor(connection);
    CloseDescriptor(m_OtherWindow);
    CloseDescriptor(m_Listener);
    CloseDescriptor(m_Mutex);
}

bool SingleInstance::IsAnotherInstanceRunning()
{
    if (m_IdentityMessage == 0)
        return false;
    if (m_Mutex >= 0)
        return m_OtherWindow >= 0;
    m_MutexName = m_Identity;
    m_MutexName.Append("-SingleInstanceMutex-");
    m_MutexName.Append(GetDesktopName());
    const String folder = UserRuntimeFolder();
    if (folder.Empty())
        return false;
    const String lockPath = folder + "/" + m_MutexName;
    const String socketPath = lockPath + ".socket";

    m_Mutex = open(lockPath.CStr(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool refused = m_Mutex < 0 && errno == EACCES;
    if (m_Mutex >= 0)
    {
        int locked;
        do
            locked = flock(m_Mutex, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked == 0)
        {
            // The first copy: it keeps the lock until it ends.
            Listen(socketPath);
            return false;
        }
        if (errno != EWOULDBLOCK)
            return false;
    }
    else if (!refused)
        return false;

    sockaddr_un address;
    if (!MakeSocketAddress(socketPath, address))
        return false;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return false;
    uint32_t answer = 0;
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        SendRequest(connection, kRequestIdentity, m_IdentityMessage) && ReceiveAnswer(connection, answer) &&
        answer == m_IdentityMessage)
    {
        m_OtherWindow = connection;
        return true;
    }
    close(connection);
    return false;
}

uint32_t SingleInstance::AnswerIdentityMessage(uint32_t message) const
{
    return message == m_IdentityMessage && m_IdentityMessage != 0 ? m_IdentityMessage : 0;
}

bool SingleInstance::ActivateOtherInstance()
{
    if (m_OtherWindow < 0)
        return false;
    uint32_t answer = 0;
    return SendRequest(m_OtherWindow, kRequestActivate, 0) && ReceiveAnswer(m_OtherWindow, answer) && answer == 1;
}

SORVI_DEFINE_SEAM(WindowActivationSeam, WindowActivationInterface, NullWindowActivationInterface, Shell, NullInPlayer)

void SingleInstance::Listen(const String& socketPath)
{
    sockaddr_un address;
    if (!MakeSocketAddress(socketPath, address))
        return;
    // A socket left by a copy that died; only the lock holder gets here.
    unlink(socketPath.CStr());
    m_Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_Listener < 0)
        return;
    if (bind(m_Listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_Listener, kMaxConnections) != 0)
        CloseDescriptor(m_Listener);
}

void SingleInstance::AcceptConnections()
{
    for (;;)
    {
        const int connection = accept4(m_Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0)
            return;
        int* slot = nullptr;
        for (int& candidate : m_Connections)
        {
            if (candidate < 0)
            {
                slot = &candidate;
                break;
            }
        }
        if (slot)
            *slot = connection;
        else
            close(connection);
    }
}

bool SingleInstance::AnswerConnection(int connection)
{
    uint32_t request[2];
    const ssize_t received = recv(connection, request, sizeof(request), MSG_DONTWAIT);
    if (received < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    if (received != ssize_t(sizeof(request)))
        return false;
    uint32_t answer = 0;
    if (request[0] == kRequestIdentity)
        answer = AnswerIdentityMessage(request[1]);
    else if (request[0] == kRequestActivate)
    {
        answer = WindowActivationSeam()->ActivateWindow() ? 1 : 0;
    }
    return send(connection, &answer, sizeof(answer), MSG_NOSIGNAL) == ssize_t(sizeof(answer));
}

void SingleInstance::AnswerMessages(int timeoutMilliseconds)
{
    if (m_Listener < 0)
        return;
    int timeout = timeoutMilliseconds;
    for (;;)
    {
        pollfd waits[kMaxConnections + 1];
        int* owners[kMaxConnections + 1];
        int count = 0;
        waits[count] = {m_Listener, POLLIN, 0};
        owners[count++] = &m_Listener;
        for (int& connection : m_Connections)
        {
            if (connection >= 0)
            {
                waits[count] = {connection, POLLIN, 0};
                owners[count++] = &connection;
            }
        }
        const int ready = poll(waits, nfds_t(count), timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        for (int i = 1; i < count; ++i)
        {
            if (waits[i].revents != 0 && !AnswerConnection(*owners[i]))
                CloseDescriptor(*owners[i]);
        }
        if (waits[0].revents & POLLIN)
            AcceptConnections();
        // Requests that arrived meanwhile are answered without waiting.
        timeout = 0;
    }
}

SingleInstance& GetSingleInstance()
{
    static SingleInstance* instance = new SingleInstance(SingleInstance::MakeIdentity(GetApplicationPath()));
    return *instance;
}

String GetDesktopName()
{
    const char* display = getenv("WAYLAND_DISPLAY");
    if (!display || !display[0])
        display = getenv("DISPLAY");
    String name(display ? display : "", kMemString);
    if (!name.Empty())
    {
        char* characters = name.GetMutableData();
        for (size_t i = 0; i < name.Length(); ++i)
        {
            if (characters[i] == '/')
                characters[i] = '-';
        }
    }
    return name;
}

uint32_t RegisterWindowMessageName(const char* name)
{
    if (!name || !name[0])
        return 0;
    return 0xC000u + ComputeCRC32OfString(name) % 0x4000u;
}
