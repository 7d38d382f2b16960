/*
 * Turns archives from files, memory or fed byte pieces into loaded AssetBundle objects in two
 * stages. First an archive storage is opened: directly where its blocks allow reading in place,
 * otherwise by passing the bytes through a converter that writes a new archive into a cache or
 * memory folder. Then ConvertToAssetBundle mounts that storage, loads its serialized files and
 * hands storage and folder to the bundle. The stages share the storage pointer, the data folder
 * and one error slot that keeps the first failure, so later steps test that slot before they work.
 * The expected CRC has to be set before the first stage, which checks it.
 */
#include "Runtime/Bundles/AssetBundleLoadOperation.h"

#include <cstring>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Archive/ArchiveRedirectHandler.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CachingManager.h"

namespace
{
// Upper limit of the buffer ConvertFile reads into; a shorter file gets a smaller buffer.
constexpr uint64_t kFileFeedPiece = 131072;
constexpr uint32_t kConvertedBlockSize = 131072;
// VerifyCrc reads uncompressed data in pieces of this size, so its memory use does not grow with
// the archive.
constexpr uint64_t kCrcPiece = 32768;

// The default message of each code, by code.
const char* const kDefaultMessages[] = {
    "",
    "Cancelled loading AssetBundle '%s'.",
    "AssetBundle '%s' has invalid crc!",
    "Failed to initialize cache for the AssetBundle '%s'.",
    "The '%s' file is not a valid AssetBundle.",
    "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.",
    "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.",
    "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.",
    "Failed to read data for the AssetBundle '%s'.",
    "Failed to decompress data for the AssetBundle '%s'.",
};
// Used for a code outside the table: the table ends at index 9, so kAssetBundleLoadInternal (10)
// gets this text.
const char* const kInternalMessage = "The AssetBundle '%s' can't be loaded because of internal error.";

const char* DefaultMessage(int32_t code)
{
    return code >= 0 && code < int32_t(std::size(kDefaultMessages)) ? kDefaultMessages[code] : kInternalMessage;
}

// Blocks compressed as one stream cannot be read at any offset.
bool CanReadInPlace(const ArchiveStorageReader& storage)
{
    // Without a directory the block list says nothing yet, so the answer is no before the loop
    // could pass on an empty list.
    if (!storage.IsDirectoryRead())
        return false;
    for (const ArchiveBlock& block : storage.GetBlocks())
        if (block.GetKind() != 0 && block.IsStreamed())
            return false;
    return true;
}

// One bad name rejects the whole archive; an empty table passes here and is caught by the checks
// for serialized files.
bool NodesAreSafe(const ArchiveNodes& nodes)
{
    for (const ArchiveNode& node : nodes)
        if (!IsSafeArchiveNodeName(node.path))
            return false;
    return true;
}

bool HasSerializedFileNode(const ArchiveNodes& nodes)
{
    for (const ArchiveNode& node : nodes)
        if (node.flags & kArchiveNodeSerializedFile)
            return true;
    return false;
}

// Undoes a partly done MakeAssetBundle. It takes the full path list, including files the load loop
// never reached, and unloads the streams before the archive they read from is unmounted.
void UnloadFiles(const std::vector<String>& paths, ArchiveStorageReader* storage)
{
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    for (const String& path : paths)
        registry.UnloadStream(path, true);
    GetArchiveRedirectHandler().UnmountArchive(storage);
}
} // namespace

bool IsSafeArchiveNodeName(const String& name)
{
    // The strlen comparison finds an embedded NUL: a name whose C string is shorter than its
    // stored length would be checked as one path and could be used as another.
    if (name.Empty() || std::strlen(name.CStr()) != name.Length() || name[0] == '/' || name[0] == '\\')
        return false;
    // Rejects a drive prefix such as "C:", which would make the name absolute without a leading
    // slash.
    if (name.Length() >= 2 && name[1] == ':')
        return false;
    const std::string text(name.CStr());
    size_t start = 0;
    // Walks the components between either kind of slash. "a/../b" gives "a", then "..", and fails;
    // "a..b" is a single component and passes. With "<=" a trailing slash yields one last empty
    // component, after which start is past the end and the loop stops.
    while (start <= text.size())
    {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// ---- The base operation -------------------------------------------------------

AssetBundleLoadOperation::AssetBundleLoadOperation(MemoryLabel label, const String& name)
    : AsyncOperation(label), m_Name(name)
{
    Retain(); // the completion path's reference
}

// The storage goes first, so the archive is let go before the folder that may hold its file is
// deleted.
AssetBundleLoadOperation::~AssetBundleLoadOperation()
{
    DestroyStorage();
    ReleaseDataFolder();
}

void AssetBundleLoadOperation::DestroyStorage()
{
    if (m_Storage != nullptr)
        m_Storage->Release();
    m_Storage = nullptr;
}

// A cached folder is only given back to the caching manager and stays on disk; a temporary one is
// deleted with its contents. When a bundle has taken the folder the path is empty and neither
// happens.
void AssetBundleLoadOperation::ReleaseDataFolder()
{
    if (!m_DataFolderPath.Empty())
    {
        if (m_DataFolderIsCached)
            GetCachingManager().ReleaseEntry(m_DataFolderPath);
        else if (m_DataFolderIsTemporary)
            DeletePath(m_DataFolderPath.CStr(), true);
    }
    m_DataFolderPath = String();
    m_DataFolderIsTemporary = false;
    // Outside the path test on purpose: a memory target whose folder could not be created has an
    // empty path but still holds the memory handler. The handler goes last, after the folder
    // inside it.
    if (m_HoldsMemoryFileSystem)
        GetFileSystem().ReleaseMemoryHandler();
    m_HoldsMemoryFileSystem = false;
}

// An error ends the operation at once, even when its work on the queue has not run to the end.
bool AssetBundleLoadOperation::IsDone() const
{
    return GetErrorCode() != kAssetBundleLoadNone || AsyncOperation::IsDone();
}

void AssetBundleLoadOperation::IntegrateMainThread()
{
    if (!ConvertToAssetBundle())
        LogErrorIfFailed();
}

void AssetBundleLoadOperation::SetError(int32_t code, const char* text)
{
    if (code == kAssetBundleLoadNone)
        return;
    // Test and write happen under one lock, so of two threads that fail together exactly one sets
    // both message and code. Callers rely on the first error staying: VerifyCrc records a CRC
    // mismatch, and the decompression failure FinishDecompression then reports is ignored.
    CriticalSection::AutoLock lock(m_ErrorLock);
    if (m_ErrorCode.load() != kAssetBundleLoadNone)
        return;
    m_ErrorMessage = text != nullptr ? String(text) : FormatString(DefaultMessage(code), m_Name.CStr());
    // Stored after the message, with release order, so a reader that sees the code finds the
    // message already written.
    m_ErrorCode.store(code, std::memory_order_release);
}

// Returns a copy made under the lock, since another thread may still be recording the error.
String AssetBundleLoadOperation::GetErrorMessage() const
{
    CriticalSection::AutoLock lock(m_ErrorLock);
    return m_ErrorMessage;
}

void AssetBundleLoadOperation::LogErrorIfFailed() const
{
    const int32_t code = GetErrorCode();
    if (code != kAssetBundleLoadNone && code != kAssetBundleLoadCancelled)
        ErrorString(GetErrorMessage());
}

// The operation keeps an instance id and not a pointer, so the bundle is looked up anew on each
// call.
AssetBundle* AssetBundleLoadOperation::GetAssetBundle() const
{
    return ObjectCast<AssetBundle>(Object::FindByInstanceID(GetResult()));
}

// Works on a local storage and replaces m_Storage only after the directory, the block layout and
// the CRC have passed; on every other way out the new storage is released and an earlier one stays
// in place.
int AssetBundleLoadOperation::OpenArchive(const String& path, uint64_t offset)
{
    ArchiveStorageReader* storage = NewRefCounted<ArchiveStorageReader>(kMemFile);
    if (storage == nullptr)
        return -1;
    if (storage->OpenArchivePath(path.CStr(), offset) != kArchiveReadOk)
    {
        storage->Release();
        return -1;
    }
    // Tested before the CRC, because an archive that has to be converted gets its CRC checked at
    // the end of the conversion.
    if (!CanReadInPlace(*storage))
    {
        storage->Release();
        return 1;
    }
    if (!VerifyCrc(*storage))
    {
        storage->Release();
        return -1;
    }
    // Sum of the uncompressed block sizes, not the size of the file: blocks of 131072 and 5000
    // bytes give 136072.
    m_DataSize = 0;
    for (const ArchiveBlock& block : storage->GetBlocks())
        m_DataSize += block.uncompressedSize;
    DestroyStorage();
    m_Storage = storage;
    return 0;
}

// Needs a storage whose directory has been read, since the block sizes set how far it reads. It
// opens the storage for the reading and closes it again on both outcomes.
bool AssetBundleLoadOperation::VerifyCrc(ArchiveStorageReader& storage)
{
    if (m_ExpectedCRC == 0)
        return true;
    uint64_t total = 0;
    for (const ArchiveBlock& block : storage.GetBlocks())
        total += block.uncompressedSize;
    std::vector<uint8_t> piece(kCrcPiece);
    uint32_t state = Crc32Begin();
    if (storage.Open())
    {
        // A total of 70000 is read as 32768, 32768 and 4464 bytes. A failed or empty read leaves
        // the loop early; the CRC then covers only the bytes read so far and is compared all the
        // same.
        for (uint64_t position = 0; position < total;)
        {
            uint64_t read = 0;
            if (!storage.Read(position, std::min<uint64_t>(kCrcPiece, total - position), piece.data(), &read) ||
                read == 0)
                break;
            state = Crc32Update(state, piece.data(), size_t(read));
            position += read;
        }
    }
    storage.Close();
    const uint32_t computed = Crc32End(state);
    if (computed == m_ExpectedCRC)
        return true;
    SetError(kAssetBundleLoadCRCMismatch,
             FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                          m_ExpectedCRC, computed, m_Name.CStr())
                 .CStr());
    return false;
}

bool AssetBundleLoadOperation::ConvertToAssetBundle()
{
    // Copied up front because CreateAssetBundleObject moves the folder to the bundle and clears
    // m_DataFolderPath, even when the compatibility check fails afterwards.
    const String cachedFolder = m_DataFolderIsCached ? m_DataFolderPath : String();
    if (MakeAssetBundle())
        return true;
    // Cached data that does not load would be served again to every later
    // request of its name and version: the entry goes. Data of a bundle that
    // is loaded already is sound.
    const int32_t code = GetErrorCode();
    if (!cachedFolder.Empty() && code != kAssetBundleLoadNone && code != kAssetBundleLoadCancelled &&
        code != kAssetBundleLoadAlreadyLoaded)
    {
        // An unchanged path means the operation still holds the entry and has to give it back
        // before the deletion. A cleared path means the bundle took the entry over, so there is
        // nothing to release here.
        if (m_DataFolderPath == cachedFolder)
        {
            GetCachingManager().ReleaseEntry(cachedFolder);
            m_DataFolderPath = String();
        }
        DeleteCacheFolder(cachedFolder);
    }
    return false;
}

// Each failure before the bundle object exists drops the storage, so a failed operation does not
// keep the archive open. The data folder stays, for ConvertToAssetBundle or the destructor to
// handle.
bool AssetBundleLoadOperation::MakeAssetBundle()
{
    if (GetErrorCode() != kAssetBundleLoadNone)
    {
        DestroyStorage();
        return false;
    }
    if (m_Storage == nullptr)
        return false;
    // The nodes belong to the storage, so this reference must not be used after DestroyStorage.
    const ArchiveNodes& nodes = m_Storage->GetNodes();
    // Repeats the check of DirectoryReady because an archive opened in place never goes through
    // the converter's callbacks.
    if (!NodesAreSafe(nodes))
    {
        SetError(kAssetBundleLoadNotAnAssetBundle);
        DestroyStorage();
        return false;
    }
    // The prefix has to be set before the paths are collected and the archive is mounted. It comes
    // from the first node alone.
    m_Storage->SetMountPrefix(nodes.empty() ? "" : GetArchiveMountPrefix(nodes.front().path).CStr());
    const std::vector<String> paths = GetSerializedFilePaths(*m_Storage);
    if (paths.empty())
    {
        SetError(kAssetBundleLoadNoSerializedData);
        DestroyStorage();
        return false;
    }
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    // Held from the check for loaded files to the last load, so another load under the same lock
    // cannot bring in one of these files between the two. Every way out of this section unlocks.
    registry.LockLoad();
    for (const String& path : paths)
        if (registry.IsStreamLoaded(path))
        {
            // Nothing has been mounted or loaded at this point, so dropping the storage is enough;
            // UnloadFiles would unload the files of the other bundle.
            registry.UnlockLoad();
            SetError(kAssetBundleLoadAlreadyLoaded);
            DestroyStorage();
            return false;
        }
    bool loaded = GetArchiveRedirectHandler().MountArchive(m_Storage);
    // The files are reached through the mounted archive, so the mount comes first. The first file
    // that fails stops the loop.
    for (size_t i = 0; loaded && i < paths.size(); ++i)
        loaded = registry.LoadExternalStream(paths[i], paths[i], 0, 0, -1);
    registry.UnlockLoad();
    if (!loaded)
    {
        SetError(kAssetBundleLoadIncompatible);
        UnloadFiles(paths, m_Storage);
        DestroyStorage();
        return false;
    }
    return CreateAssetBundleObject(paths);
}

// Takes the bundle object stored in the first serialized file, or makes an empty one, and then
// moves the operation's resources into it.
bool AssetBundleLoadOperation::CreateAssetBundleObject(const std::vector<String>& paths)
{
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    AssetBundle* bundle = nullptr;
    // The object may sit under local id 1 or 2. Its type is asked for before loading, so an object
    // of another type is not loaded by mistake, and the first match ends the search.
    for (int64_t localID : {1, 2})
    {
        const TypeDescriptor* stored = registry.GetTypeOfObjectInFile(paths.front(), localID);
        if (stored == nullptr || !stored->IsKindOf(TypeOf<AssetBundle>()))
            continue;
        bundle = ObjectCast<AssetBundle>(
            Object::LoadByInstanceID(registry.GetInstanceIDFromPathAndFileID(paths.front(), localID)));
        break;
    }
    if (bundle == nullptr)
    {
        bundle = Object::Produce<AssetBundle>();
        bundle->Reset();
        bundle->OnCreatedOrLoaded(kAwakeModeCloned);
        // With 0 here the check below rejects the bundle, so an archive without a usable stored
        // bundle object loads only after DisableCompatibilityChecks.
        bundle->m_RuntimeCompatibility = 0;
    }
    // Ownership moves without a new reference: the operation's pointer is cleared, so its
    // destructor will not release the storage a second time. The folder and its flags follow in
    // the same way.
    bundle->m_ArchiveStorage = m_Storage;
    m_Storage = nullptr;
    bundle->m_DataFolderPath = m_DataFolderPath;
    m_DataFolderPath = String();
    bundle->m_DataFolderIsCached = m_DataFolderIsCached;
    bundle->m_DataFolderIsTemporary = m_DataFolderIsTemporary;
    m_DataFolderIsTemporary = false;
    // The bundle keeps the memory file system's user from now on.
    m_HoldsMemoryFileSystem = false;
    if (m_CompatibilityChecks && bundle->m_RuntimeCompatibility < 1)
    {
        SetError(kAssetBundleLoadIncompatible,
                 FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                              "version of the Sorvi runtime. Rebuild the AssetBundle to fix this error.",
                              m_Name.CStr())
                     .CStr());
        // Storage and folder already belong to the bundle, so unloading it is what gives them up;
        // the operation has nothing left to free.
        UnloadAssetBundle(bundle, true);
        return false;
    }
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Published last: a thread that reads a nonzero result finds a bundle that is filled in and
    // registered.
    m_Result.store(bundle->GetInstanceID(), std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return true;
}

// ---- The stream operation -----------------------------------------------------

AssetBundleStreamLoadOperation::AssetBundleStreamLoadOperation(MemoryLabel label, const String& name)
    : AssetBundleLoadOperation(label, name)
{
}

// Runs before the base destructor, so the converter is gone and the lock file closed when
// ReleaseDataFolder deletes the folder that contains them.
AssetBundleStreamLoadOperation::~AssetBundleStreamLoadOperation()
{
    delete m_Converter;
    m_Converter = nullptr;
    m_LockFile.Close();
}

// Shares the error lock, as the path can be replaced by PrepareMemoryTarget while another thread
// asks for it.
String AssetBundleStreamLoadOperation::GetCacheEntryPath() const
{
    CriticalSection::AutoLock lock(m_ErrorLock);
    return m_CacheEntryPath;
}

void AssetBundleStreamLoadOperation::SetCacheEntryPath(const String& path)
{
    CriticalSection::AutoLock lock(m_ErrorLock);
    m_CacheEntryPath = path;
}

bool AssetBundleStreamLoadOperation::Feed(const void* data, size_t length)
{
    return FeedConverter(data, length, false);
}

bool AssetBundleStreamLoadOperation::FeedBorrowed(const void* data, size_t length)
{
    // Must come before the first feed: the flag is read once, when FeedConverter makes the
    // converter.
    SetBlockingFeed(false);
    return FeedConverter(data, length, true);
}

// The first call makes the converter, even with length 0, so an empty input still leaves one for
// FinishConversion to end. All later calls must come from the same thread, because m_Converter is
// read here without its lock.
bool AssetBundleStreamLoadOperation::FeedConverter(const void* data, size_t length, bool borrowed)
{
    if (GetErrorCode() != kAssetBundleLoadNone || m_Storage != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        ArchiveConverter* converter = new ArchiveConverter(this, m_BlockingFeed);
        {
            CriticalSection::AutoLock lock(m_ConverterLock);
            m_Converter = converter;
        }
        // A priority set before the converter was published is read here.
        m_Converter->SetWorkerPriority(GetPriority());
    }
    if (length != 0 && (borrowed ? m_Converter->FeedBorrowed(data, length) : m_Converter->Feed(data, length)) < 0)
    {
        // Keeps a more exact error if one of the converter's callbacks, such as DirectoryReady,
        // has already recorded it.
        SetError(kAssetBundleLoadDecompressionFailure);
        return false;
    }
    m_ConversionProgress.store(m_Converter->GetProgress());
    // Asked again because the callbacks can record an error during the feed.
    return GetErrorCode() == kAssetBundleLoadNone;
}

// Works once: after a success the open storage makes a second call return false. A failure for
// which no step recorded a reason becomes a decompression failure.
bool AssetBundleStreamLoadOperation::FinishDecompression()
{
    if (GetErrorCode() != kAssetBundleLoadNone || m_Storage != nullptr)
        return false;
    if (FinishConversion())
    {
        m_ConversionProgress.store(1.0f);
        return true;
    }
    SetError(kAssetBundleLoadDecompressionFailure);
    return false;
}

// Order matters: finish the converter, close the lock file, check the CRC, move the archive into
// the cache if it has an entry there, and open it from its final place.
bool AssetBundleStreamLoadOperation::FinishConversion()
{
    if (m_Converter == nullptr)
        return false;
    std::optional<uint32_t> crc;
    const bool finished = m_Converter->Finish(&crc);
    ArchiveConverter* converter = m_Converter;
    {
        // The pointer is cleared under the lock and the object deleted after it. A size query or
        // priority change that holds the lock ends first, and later ones see null.
        CriticalSection::AutoLock lock(m_ConverterLock);
        m_Converter = nullptr;
    }
    delete converter;
    m_LockFile.Close();
    // Tested only after the cleanup, so a failed conversion also loses its converter and closes
    // the lock file.
    if (!finished || m_DataFolderPath.Empty())
        return false;
    const String data = AppendPathName(m_DataFolderPath, "__data");
    if (m_ExpectedCRC != 0)
    {
        // Without a usable CRC from the converter the written archive is read back: OpenArchive
        // runs VerifyCrc against the expected value. The storage is then dropped, since the file
        // may still have to move.
        if (!crc.has_value() || *crc == 0)
        {
            if (OpenArchive(data, 0) != 0)
                return false;
            DestroyStorage();
        }
        else if (*crc != m_ExpectedCRC)
        {
            SetError(kAssetBundleLoadCRCMismatch,
                     FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                                  m_ExpectedCRC, *crc, m_Name.CStr())
                         .CStr());
            return false;
        }
        // Zero turns the check off, so the openings below do not read the whole archive again.
        m_ExpectedCRC = 0; // checked
    }
    // Only an archive that opens goes into the cache.
    if (!GetCacheEntryPath().Empty())
    {
        if (OpenArchive(data, 0) != 0)
            return false;
        DestroyStorage();
    }
    if (!CommitToCache())
        return false;
    // The path is built again and not taken from data, because the commit can change
    // m_DataFolderPath.
    return OpenArchive(AppendPathName(m_DataFolderPath, "__data"), 0) == 0;
}

// The fallback when there is no cache folder. Clearing the entry path makes the rest of the load
// treat the archive as uncached: HeaderReady picks output kind 0 and FinishConversion skips its
// trial opening.
bool AssetBundleStreamLoadOperation::PrepareMemoryTarget(const ArchiveNodes& nodes)
{
    SetCacheEntryPath(String());
    // Acquired at most once per operation, to match the single release in ReleaseDataFolder.
    if (!m_HoldsMemoryFileSystem)
        GetFileSystem().AcquireMemoryHandler();
    m_HoldsMemoryFileSystem = true;
    // Only the last component of the first name: a node name never picks the folder.
    String name = nodes.empty() ? String("SorviAssetBundle") : GetLastPathNameComponent(nodes.front().path);
    // A first node "dir/level1" gives "mem:/level1" as the base of the folder name; an empty or
    // rejected component falls back to the fixed name.
    if (name.Empty() || !IsSafeArchiveNodeName(name))
        name = "SorviAssetBundle";
    m_DataFolderPath = CreateUniqueTemporaryDirectory(String("mem:/") + name, 100);
    m_DataFolderIsCached = false;
    m_DataFolderIsTemporary = !m_DataFolderPath.Empty();
    return !m_DataFolderPath.Empty();
}

// Runs inside the converter once the archive header is known, and has to open the output before
// converted data can be written. The memory target is tried only if the cache target fails, so an
// error is recorded only when both do.
bool AssetBundleStreamLoadOperation::HeaderReady(ArchiveConverter& converter, ArchiveStorageReader& reader)
{
    if (!PrepareCacheTarget(converter) && !PrepareMemoryTarget(reader.GetNodes()))
    {
        SetError(kAssetBundleLoadCacheFailure);
        return false;
    }
    SetFileFlags(m_DataFolderPath, kFileFlagTemporary | kFileFlagDontIndex, kFileFlagTemporary | kFileFlagDontIndex);
    if (!m_LockFile.OpenPath(AppendPathName(m_DataFolderPath, "__lock").CStr(), kFileOpenWrite))
    {
        SetError(kAssetBundleLoadCacheFailure);
        return false;
    }
    // The entry path is read after the target is chosen: a fallback to memory has emptied it, so
    // kind 2 is used only for a cache target with caching compression turned on.
    const int kind = GetCachingManager().GetCompressionEnabled() && !GetCacheEntryPath().Empty() ? 2 : 0;
    if (!converter.OpenOutput(AppendPathName(m_DataFolderPath, "__data").CStr(), kind, kConvertedBlockSize))
    {
        SetError(kAssetBundleLoadDecompressionFailure);
        return false;
    }
    return true;
}

// Stops an unusable archive while it is still being fed, before the rest of its data is converted.
bool AssetBundleStreamLoadOperation::DirectoryReady(ArchiveConverter&, ArchiveStorageReader& reader)
{
    const ArchiveNodes& nodes = reader.GetNodes();
    if (!HasSerializedFileNode(nodes) || !NodesAreSafe(nodes))
    {
        SetError(kAssetBundleLoadNotAnAssetBundle);
        return false;
    }
    return true;
}

void AssetBundleStreamLoadOperation::Complete()
{
    if (!ConvertToAssetBundle())
        LogErrorIfFailed();
    // May destroy the operation, so nothing after it can touch a member.
    Release();
}

float AssetBundleStreamLoadOperation::GetProgress() const
{
    if (GetResult() != 0)
        return 1.0f;
    // Conversion counts for nine tenths. Half converted with nothing done on the queue gives 0.45;
    // fully converted with the base progress at 0.5 gives 0.95.
    return 0.9f * m_ConversionProgress.load() + 0.1f * AsyncOperation::GetProgress();
}

void AssetBundleStreamLoadOperation::SetPriority(int32_t priority)
{
    // The base value is stored before the converter is looked at, while FeedConverter publishes
    // the converter before it reads the priority. Whichever thread comes first, the new converter
    // gets the new value.
    AsyncOperation::SetPriority(priority);
    CriticalSection::AutoLock lock(m_ConverterLock);
    if (m_Converter != nullptr)
        m_Converter->SetWorkerPriority(priority);
}

// An estimate and not a byte count: an estimated size of 1000000 at progress 0.25 gives 250000. It
// falls back to 0 when FinishConversion removes the converter.
uint64_t AssetBundleStreamLoadOperation::GetDecompressedSize() const
{
    CriticalSection::AutoLock lock(m_ConverterLock);
    return m_Converter != nullptr ? uint64_t(double(m_Converter->GetEstimatedSize()) * m_Converter->GetProgress()) : 0;
}

uint64_t AssetBundleStreamLoadOperation::GetEstimatedSize() const
{
    CriticalSection::AutoLock lock(m_ConverterLock);
    return m_Converter != nullptr ? m_Converter->GetEstimatedSize() : 0;
}

// ---- The file operation -------------------------------------------------------

AssetBundleFileLoadOperation::AssetBundleFileLoadOperation(MemoryLabel label, const String& path, uint64_t offset)
    : AssetBundleStreamLoadOperation(label, path), m_Path(path), m_Offset(offset)
{
}

bool AssetBundleFileLoadOperation::ConvertFile()
{
    File file;
    if (!file.OpenPath(m_Path.CStr(), kFileOpenRead) || !file.Seek(int64_t(m_Offset), kFileSeekBegin))
        return false;
    SetBlockingFeed(false);
    const uint64_t length = file.GetLength();
    // At least one byte, so an empty file still gives a valid buffer. The length is that of the
    // whole file, so with an offset the buffer can be larger than what remains.
    std::vector<uint8_t> piece(size_t(std::max<uint64_t>(1, std::min(length, kFileFeedPiece))));
    // A file of 300000 bytes read from offset 0 is fed as 131072, 131072 and 37856 bytes; the next
    // read returns 0 and ends the loop. If a feed fails, the unfinished converter stays until the
    // destructor.
    for (;;)
    {
        uint64_t read = 0;
        if (!file.Read(piece.size(), piece.data(), &read) || read == 0)
            break;
        if (!Feed(piece.data(), size_t(read)))
            return false;
    }
    file.Close();
    return FinishDecompression();
}

// Opens or converts the archive but makes no bundle; that is left to IntegrateMainThread. The
// progress goes to 1 on failure and cancellation too.
void AssetBundleFileLoadOperation::Perform()
{
    if (GetErrorCode() != kAssetBundleLoadCancelled && OpenArchive(m_Path, m_Offset) == 1)
        ConvertFile();
    SetProgress(1.0f);
}

// ---- The loads of the bindings ------------------------------------------------

namespace
{
// Makes the bundle on the calling thread (logging a failure) and lets the
// operation go: both its references end here.
AssetBundle* FinishSynchronousLoad(AssetBundleLoadOperation* operation)
{
    if (!operation->ConvertToAssetBundle())
        operation->LogErrorIfFailed();
    // Fetched before the releases, since the second one can destroy the operation that holds the
    // result.
    AssetBundle* bundle = operation->GetAssetBundle();
    operation->Release();
    operation->Release();
    return bundle;
}
} // namespace

AssetBundle* LoadAssetBundleFromFile(const String& path, uint32_t crc, uint64_t offset)
{
    AssetBundleFileLoadOperation* operation = NewRefCounted<AssetBundleFileLoadOperation>(kMemFile, path, offset);
    if (operation == nullptr)
        return nullptr;
    // OpenArchive checks the CRC while opening, so the expected value has to be in place first.
    operation->SetExpectedCRC(crc);
    if (operation->OpenArchive(path, offset) == 1)
        operation->ConvertFile();
    return FinishSynchronousLoad(operation);
}

// Always goes through the converter, even for an archive that could be read in place. The caller's
// bytes need to last only for this call, because the conversion ends before it returns.
AssetBundle* LoadAssetBundleFromMemory(const void* data, size_t size, uint32_t crc)
{
    AssetBundleStreamLoadOperation* operation =
        NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String("Memory"));
    if (operation == nullptr)
        return nullptr;
    operation->SetExpectedCRC(crc);
    if (operation->FeedBorrowed(data, size))
        operation->FinishDecompression();
    return FinishSynchronousLoad(operation);
}

AssetBundleFileLoadOperation* LoadAssetBundleFromFileAsync(const String& path, uint32_t crc, uint64_t offset)
{
    AssetBundleFileLoadOperation* operation = NewRefCounted<AssetBundleFileLoadOperation>(kMemFile, path, offset);
    if (operation == nullptr)
        return nullptr;
    operation->SetExpectedCRC(crc);
    // The queue takes its own reference; the completion path's goes with it.
    GetPreloadQueue().AddToQueue(operation);
    operation->Release();
    return operation;
}

namespace
{
// A memory load whose decompression ends on the preload thread.
class MemoryStreamLoadOperation final : public AssetBundleStreamLoadOperation
{
public:
    using AssetBundleStreamLoadOperation::AssetBundleStreamLoadOperation;
    void SetFedWell(bool fed) { m_Fed = fed; }
    void Perform() override
    {
        // A failed feed has already recorded its error, so finishing is skipped and the
        // main-thread step reports it.
        if (m_Fed && GetErrorCode() != kAssetBundleLoadCancelled)
            FinishDecompression();
        SetProgress(1.0f);
    }

private:
    bool m_Fed = false;
};
} // namespace

// The bytes are fed on the calling thread; only the end of the conversion is left to the preload
// queue.
AssetBundleStreamLoadOperation* LoadAssetBundleFromMemoryAsync(const void* data, size_t size, uint32_t crc)
{
    MemoryStreamLoadOperation* operation = NewRefCounted<MemoryStreamLoadOperation>(kMemFile, String("Memory"));
    if (operation == nullptr)
        return nullptr;
    operation->SetExpectedCRC(crc);
    // Set before Feed, which passes the flag to the converter it makes.
    operation->SetBlockingFeed(true);
    // The outcome is stored before the operation is queued, so Perform on the preload thread does
    // not read it too early.
    operation->SetFedWell(operation->Feed(data, size));
    GetPreloadQueue().AddToQueue(operation);
    operation->Release();
    return operation;
}

// ---- The maker of download streams' loads -------------------------------------

SORVI_DEFINE_SEAM(AssetBundleStreamLoadMakerSeam, AssetBundleStreamLoadMakerInterface,
                  NullAssetBundleStreamLoadMakerInterface, Bundles, kRequired)
