/*
 * Filters a URL by scheme and characters, then starts the desktop's opener as a child process and
 * reports only whether that start succeeded. A detached thread collects the child, so the caller
 * never waits for it and its exit status is dropped.
 */
#include "Runtime/Shell/System/OpenURL.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

extern char** environ;

bool IsOpenableURL(const char* url)
{
    if (!url)
        return false;
    if (!BeginsWithCaseInsensitive(url, "http://") && !BeginsWithCaseInsensitive(url, "https://") &&
        !BeginsWithCaseInsensitive(url, "mailto:"))
        return false;
    for (const char* c = url; *c; ++c)
    {
        // Through a signed char, the UTF-8 bytes from 0x80 up would be negative and be refused as
        // control characters.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

bool OpenURL(const String& url)
{
    if (!IsOpenableURL(url.CStr()))
    {
        ErrorString(FormatString("OpenURL refused '%s': only http, https and mailto URLs are opened.", url.CStr()));
        return false;
    }
    char program[] = "xdg-open";
    char* arguments[] = {program, const_cast<char*>(url.CStr()), nullptr};
    pid_t child = 0;
    // The spawn call returns its error number instead of setting errno, so the result itself is
    // tested and printed.
    const int error = posix_spawnp(&child, program, nullptr, nullptr, arguments, environ);
    if (error != 0)
    {
        PrintfConsole("OpenURL failed with error %i\n", error);
        return false;
    }
    // The opener hands the URL on and ends; reap it without waiting here.
    std::thread(
        [child]
        {
            int status;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}
