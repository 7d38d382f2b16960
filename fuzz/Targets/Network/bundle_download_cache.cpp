// A downloaded asset bundle's bytes through the download cache: fed in
// chunks into a stream load that converts them into a folder under the
// cache's "Temp", committed as the entry of its URL only once its archive
// opened; then the entry, with one of its files overwritten by the rest of
// the input, loaded again, which deletes an entry that does not open.
//
// Input: byte 0 picks the chunk size (its low 6 bits, times 7, plus 1) and
// which entry file the rest replaces (bits 6-7: none, "__data", "__info");
// bytes 1-2 (little-endian) are the download's length; the bytes after the
// download replace the chosen file.
//
// Checked: a download that fails leaves no entry; one that succeeds leaves
// its data and version file and no lock; a damaged entry either opens or is
// gone; and once the loads are released nothing stays in "Temp".

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CachingManager.h"

namespace
{
const char* const kURL = "http://host/props.sorvi3d";

// A LocalLow folder of the run's own, removed at exit.
class FuzzFolders final : public ApplicationFolderInterface
{
public:
    FuzzFolders()
    {
        char pattern[] = "/tmp/fuzz-bundle-cache-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Root = pattern;
    }
    ~FuzzFolders()
    {
        std::error_code error;
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root, error);
    }
    String GetDataFolderPath() override { return String(); }
    bool GetCompanyAndProductName(String&, String&) override { return false; }
    bool IsLowIntegrityProcess() override { return false; }
    String GetLocalLowFolder() override { return String(m_Root.c_str()); }
    String GetTempFolder() override { return String(m_Root.c_str()); }

private:
    std::string m_Root;
};

class FixedClock final : public CachingClockInterface
{
public:
    uint64_t Now() override { return 1700000000; }
};

FuzzFolders s_Folders;
FixedClock s_Clock;

Cache& CurrentCache()
{
    static Cache* cache = []
    {
        ApplicationFolderSeam().Install(&s_Folders);
        CachingClockSeam().Install(&s_Clock);
        if (!GetCachingManager().SetCache(String("Bundles"), 1ull << 30, false))
            abort();
        GetCachingManager().GetCurrentCache()->WaitUntilIndexed();
        return GetCachingManager().GetCurrentCache();
    }();
    return *cache;
}

bool TempFolderIsEmpty()
{
    const String temp = AppendPathName(GetCachingRoot(), "Temp");
    std::vector<String> entries;
    return !IsDirectoryCreated(temp) || !GetDirectoryContents(temp, entries, kDirectoryContentsAbsolute) ||
           entries.empty();
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Overwrite(const String& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path.CStr(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process's registry, made once as the player's start-up makes it.
    static const bool s_Registry = (CreateSerializedFileRegistry(), true);
    (void)s_Registry;
    if (size < 3)
        return 0;
    Cache& cache = CurrentCache();
    const size_t chunk = size_t(data[0] & 63) * 7 + 1;
    const int damaged = data[0] >> 6;
    const size_t downloadLength = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    const uint8_t* download = data + 3;
    const uint8_t* rest = download + downloadLength;
    const size_t restLength = size - 3 - downloadLength;

    const String entryName = GetVersionFolderName(cache, String(kURL), Hash128());
    const String entry = cache.GetFolderPath(entryName, false);

    // The download, as the asset bundle download handler feeds it.
    AssetBundleStreamLoadOperation* load = NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String(kURL));
    load->SetCacheEntryPath(entryName);
    bool fed = true;
    for (size_t at = 0; fed && at < downloadLength; at += chunk)
        fed = load->Feed(download + at, std::min(chunk, downloadLength - at));
    const bool committed = fed && downloadLength != 0 && load->FinishDecompression();
    Check(committed == IsDirectoryCreated(entry));
    if (committed)
        Check(IsFileCreated(entry + "/__data") && IsFileCreated(entry + "/__info") &&
              !IsFileCreated(entry + "/__lock"));
    load->Release();
    load->Release();
    Check(TempFolderIsEmpty());

    // A later request of the same version, from a damaged entry.
    if (committed)
    {
        if (damaged == 1)
            Overwrite(entry + "/__data", rest, restLength);
        else if (damaged >= 2)
            Overwrite(entry + "/__info", rest, restLength);
        AssetBundleStreamLoadOperation* again = NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String(kURL));
        again->SetCacheEntryPath(entryName);
        const bool opened = again->LoadFromCache();
        Check(opened == IsDirectoryCreated(entry));
        again->Release();
        again->Release();
    }
    if (IsDirectoryCreated(entry))
        DeleteCacheFolder(entry);
    Check(TempFolderIsEmpty());
    return 0;
}
