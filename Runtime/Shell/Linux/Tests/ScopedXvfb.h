#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// A private X server for tests that need a window: Xvfb on a free display,
// stopped by its process id. Display() is empty when no server could be
// started.
class ScopedXvfb
{
public:
    ScopedXvfb()
    {
        for (int number = 93; number < 120 && m_Pid < 0; ++number)
            TryDisplay(number);
    }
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
    // The process id an X server wrote into its lock file; 0 when unreadable.
    static int ReadLockOwner(const std::string& lock)
    {
        FILE* file = fopen(lock.c_str(), "r");
        if (file == nullptr)
            return 0;
        int owner = 0;
        if (fscanf(file, "%d", &owner) != 1)
            owner = 0;
        fclose(file);
        return owner;
    }

    static int SpawnServer(const std::string& display)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::string words[] = {"Xvfb", display, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(),
                        words[4].data(), words[5].data(), words[6].data(), nullptr};
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed != 0 ? -1 : int(pid);
    }

    void TryDisplay(int number)
    {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        struct stat info;
        if (stat(socket.c_str(), &info) == 0 || stat(lock.c_str(), &info) == 0)
            return;
        const std::string display = ":" + std::to_string(number);
        const int pid = SpawnServer(display);
        if (pid < 0)
        {
            m_Pid = 0; // no server program: stop looking
            return;
        }
        for (int wait = 0; wait < 100; ++wait)
        {
            // Ours only when the lock names our server: a test running in
            // parallel may have started one on the same display.
            const int owner = ReadLockOwner(lock);
            if (stat(socket.c_str(), &info) == 0 && owner == pid)
            {
                m_Pid = pid;
                m_Display = display;
                return;
            }
            if (owner > 0 && owner != pid)
                break;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return; // the display was taken after all: try the next one
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    int m_Pid = -1;
    std::string m_Display;
};
