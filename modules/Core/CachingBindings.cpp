// SorviEngine.Caching: the cache manager's settings and space, cleaning the
// current and named caches, the index of caches and cached versions.
#include <climits>
#include <cstdlib>
#include <string>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// The resolved form of an existing path (links followed); empty when it
// cannot be resolved.
std::string Resolved(const String& path)
{
    // realpath writes up to PATH_MAX bytes into a buffer the caller supplies, terminator included,
    // so the buffer must keep this size.
    char buffer[PATH_MAX];
    // The result is copied into a std::string because the buffer ends with this call.
    return realpath(path.CStr(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// A cache name is one folder name: not empty, not absolute, no "..", no
// separators of either kind.
bool IsSafeCacheName(const String& name)
{
    // A std::string copy gives the check below its find calls.
    const std::string text = name.CStr();
    // The empty test must stay first, since text[0] is read right after it. ".." is refused
    // anywhere in the name, so "a..b" fails too, and a colon is refused along with the two
    // slashes.
    return !text.empty() && text[0] != '/' && text.find("..") == std::string::npos &&
           text.find('/') == std::string::npos && text.find('\\') == std::string::npos &&
           text.find(':') == std::string::npos;
}

// Checks the name first and then the place it leads to, because a plain name can still be a link
// to another folder. Returns false without deleting when either check refuses.
bool CleanCacheFolderUnderRoot(const String& name)
{
    // Runs before a path is built from the name, so GetCachingPath only gets names that passed.
    if (!IsSafeCacheName(name))
        return false;
    const String folder = GetCachingPath(name, false);
    if (folder.Empty())
        return false;
    // A folder that does not exist has nothing to delete; one that exists
    // must resolve to a folder directly below the resolved root.
    const std::string resolvedFolder = Resolved(folder);
    if (!resolvedFolder.empty())
    {
        // The root is resolved as well, since a root reached through a link would not be a prefix
        // of the resolved folder.
        const std::string root = Resolved(GetCachingRoot());
        // With root "/data/c", "/data/c/a" passes: 9 characters against a minimum of 9, the first
        // 8 equal to "/data/c/", no later slash. "/data/c/a/b" fails on its later slash,
        // "/data/cx/a" on the compared one, and the root itself on its length.
        if (root.empty() || resolvedFolder.size() <= root.size() + 1 ||
            resolvedFolder.compare(0, root.size() + 1, root + "/") != 0 ||
            resolvedFolder.find('/', root.size() + 1) != std::string::npos)
            return false;
    }
    return CleanNamedCache(name);
}
} // namespace

bool Caching_get_enabled()
{
    return GetCachingManager().GetEnabled();
}

void Caching_set_enabled(bool value)
{
    GetCachingManager().SetEnabled(value);
}

bool Caching_get_compressionEnabled()
{
    return GetCachingManager().GetCompressionEnabled();
}

void Caching_set_compressionEnabled(bool value)
{
    GetCachingManager().SetCompressionEnabled(value);
}

bool Caching_get_ready()
{
    return GetCachingManager().GetReady();
}

int64_t Caching_get_maximumAvailableDiskSpace()
{
    return static_cast<int64_t>(GetCachingManager().GetMaximumAvailableDiskSpace());
}

void Caching_set_maximumAvailableDiskSpace(int64_t bytes)
{
    GetCachingManager().SetMaximumAvailableDiskSpace(static_cast<uint64_t>(bytes));
}

int64_t Caching_get_spaceOccupied()
{
    return static_cast<int64_t>(GetCachingManager().GetSpaceUsed());
}

int64_t Caching_get_spaceFree()
{
    return static_cast<int64_t>(GetCachingManager().GetSpaceFree());
}

int32_t Caching_get_expirationDelay()
{
    return GetCachingManager().GetExpirationDelay();
}

void Caching_set_expirationDelay(int32_t seconds)
{
    GetCachingManager().SetExpirationDelay(seconds);
}

bool Caching_CleanCache()
{
    return GetCachingManager().CleanCache();
}

bool Caching_CleanNamedCache(ScriptingStringPtr name)
{
    return CleanCacheFolderUnderRoot(ScriptingStringToUTF8(name));
}

ScriptingArrayPtr Caching_get_index()
{
    // This is a reference to the list, not a copy.
    std::vector<Cache*>& caches = GetCacheList();
    // The same class serves as the array's element type and as the type of each entry.
    ScriptingClassPtr klass = EngineClass("SorviEngine", "CacheIndex");
    ScriptingArrayPtr array = ScriptingArrayNew(klass, caches.size());
    // A null array ends the loop before its first pass, and null is returned.
    for (size_t i = 0; array != nullptr && i < caches.size(); ++i)
    {
        ScriptingObjectPtr entry = ScriptingObjectNew(klass);
        // The name field receives the cache's path. Field names are given as strings, so renaming
        // one in the managed class needs the same change here.
        SetManagedReferenceField(entry, "name", NewScriptingString(caches[i]->GetPath()));
        ScriptingObjectWriteField(entry, "bytesUsed", static_cast<int32_t>(caches[i]->GetSpaceUsed()));
        ScriptingObjectWriteField(entry, "expires", static_cast<int32_t>(caches[i]->GetExpirationTime()));
        ScriptingArraySetRef(array, i, entry);
    }
    return array;
}

bool Caching_INTERNAL_CALL_IsVersionCached(ScriptingStringPtr url, const Hash128* hash)
{
    // The hash is dereferenced at once, so it must not be null.
    return GetCachingManager().IsVersionCached(ScriptingStringToUTF8(url), *hash);
}

bool Caching_INTERNAL_CALL_MarkAsUsed(ScriptingStringPtr url, const Hash128* hash)
{
    return GetCachingManager().MarkAsUsed(ScriptingStringToUTF8(url), *hash);
}
