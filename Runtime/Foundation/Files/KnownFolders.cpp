/*
 * Works out the desktop's per-user folders from environment variables, falling back to the home
 * folder or "/tmp". Only absolute values are accepted; others count as unset. The two cached
 * getters wrap the plain ones, so a later change of the environment shows in the plain getters but
 * not in a folder already cached.
 */
#include "Runtime/Foundation/Files/KnownFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

namespace
{
bool IsAbsoluteEnvironmentPath(const char* value)
{
    return value && value[0] == '/';
}

String GetHomeFolder()
{
    const char* home = getenv("HOME");
    if (IsAbsoluteEnvironmentPath(home))
        return String(home);
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    // The strings of the entry lie in the local buffer, so the folder is copied into a String
    // before returning.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found &&
        IsAbsoluteEnvironmentPath(found->pw_dir))
        return String(found->pw_dir);
    return String();
}

String GetXdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = getenv(variable);
    if (IsAbsoluteEnvironmentPath(value))
        return String(value);
    const String home = GetHomeFolder();
    if (home.Empty())
        return String();
    return AppendPathName(home, String(homeRelative));
}

// A folder computed on the first request that succeeds and kept after it.
class CachedFolder
{
public:
    explicit CachedFolder(String (*compute)()) : m_Compute(compute) {}
    String Get()
    {
        CriticalSection::AutoLock lock(m_Lock);
        // An empty result is not kept, so the next call tries again. The lock is held meanwhile,
        // so the compute function must not ask the same cache.
        if (m_Value.Empty())
            m_Value = m_Compute();
        return m_Value;
    }

private:
    CriticalSection m_Lock;
    String m_Value{kMemUtility};
    String (*m_Compute)();
};
} // namespace

String GetXdgDataHome()
{
    return GetXdgFolder("XDG_DATA_HOME", ".local/share");
}

String GetXdgConfigHome()
{
    return GetXdgFolder("XDG_CONFIG_HOME", ".config");
}

String GetSystemTemporaryFolder()
{
    const char* value = getenv("TMPDIR");
    String folder(IsAbsoluteEnvironmentPath(value) ? value : "/tmp");
    // The folder starts with '/' in either case, so it has a last character to look at.
    if (folder[folder.Length() - 1] != '/')
        folder.Append('/');
    return folder;
}

String GetLocalLowFolder()
{
    static CachedFolder cache(&GetXdgDataHome);
    return cache.Get();
}

String GetTempFolder()
{
    static CachedFolder cache(&GetSystemTemporaryFolder);
    return cache.Get();
}
