#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A private X server for tests that need a window: Xvfb on a display it
// chooses itself (-displayfd), stopped by its process id. The server takes a
// display atomically and clears locks whose owner died, so parallel tests and
// servers killed in earlier runs never block one another. Display() is empty
// when no server could be started.
class ScopedXvfb
{
public:
    ScopedXvfb() { Start(); }
    ~ScopedXvfb()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
    }
    ScopedXvfb(const ScopedXvfb&) = delete;
    ScopedXvfb& operator=(const ScopedXvfb&) = delete;

    const std::string& Display() const { return m_Display; }

private:
    // The descriptor the server writes its display number to, in its own
    // process; high enough to stay clear of the standard streams.
    static constexpr int kChildDisplayFd = 9;

    void Start()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // dup2 onto another number clears close-on-exec for the copy only.
        posix_spawn_file_actions_adddup2(&actions, fds[1], kChildDisplayFd);
        std::string words[] = {"Xvfb",      "-displayfd", std::to_string(kChildDisplayFd), "-screen", "0", "640x480x24",
                               "-nolisten", "tcp"};
        char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data(),
                        words[5].data(), words[6].data(), words[7].data(), nullptr};
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed != 0)
        {
            close(fds[0]);
            return;
        }
        const std::string number = ReadDisplayNumber(fds[0]);
        close(fds[0]);
        if (number.empty())
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        m_Pid = pid;
        m_Display = ":" + number;
    }

    // The digits the server writes once it accepts connections; empty when it
    // exits or stays silent for 20 seconds.
    static std::string ReadDisplayNumber(int fd)
    {
        std::string digits;
        for (int waited = 0; waited < 200;)
        {
            pollfd entry{fd, POLLIN, 0};
            const int ready = poll(&entry, 1, 100);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
            {
                ++waited;
                continue;
            }
            char chunk[16];
            const ssize_t got = read(fd, chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::string();
            for (ssize_t i = 0; i < got; ++i)
            {
                if (chunk[i] == '\n')
                    return digits;
                if (chunk[i] < '0' || chunk[i] > '9')
                    return std::string();
                digits += chunk[i];
            }
        }
        return std::string();
    }

    int m_Pid = -1;
    std::string m_Display;
};
