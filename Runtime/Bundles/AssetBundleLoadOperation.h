#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Persistence/Archive/ArchiveConverter.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"

class AssetBundle;
class ArchiveStorageReader;

// Why a bundle load failed; each code has a default message naming the load.
enum AssetBundleLoadResult : int32_t
{
    kAssetBundleLoadNone = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadCRCMismatch = 2,
    kAssetBundleLoadCacheFailure = 3,
    kAssetBundleLoadNotAnAssetBundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadIncompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailure = 8,
    kAssetBundleLoadDecompressionFailure = 9,
    kAssetBundleLoadInternal = 10,
};

// What every bundle load shares: the first error, the archive storage until
// the bundle takes it, the folder of a converted archive and the result.
// Made with NewRefCounted, holding two references: the creator's and the
// completion path's.
class AssetBundleLoadOperation : public AsyncOperation
{
public:
    AssetBundleLoadOperation(MemoryLabel label, const String& name);
    ~AssetBundleLoadOperation() override;

    bool IsDone() const override;
    void IntegrateMainThread() override;
    String GetDebugName() override { return String(); }

    // Records the first error only; code 0 records nothing. Without a text
    // the message is the code's default one.
    void SetError(int32_t code, const char* text = nullptr);
    int32_t GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }
    String GetErrorMessage() const;
    // Logs the message as an error unless the code is 0 or 1.
    void LogErrorIfFailed() const;

    // 0 opened for reading in place, 1 needs conversion, -1 failed.
    int OpenArchive(const String& path, uint64_t offset);
    // The CRC of the storage's whole uncompressed data against the expected
    // one (0: no check); a mismatch records code 2.
    bool VerifyCrc(ArchiveStorageReader& storage);
    // Mounts the opened archive, loads and checks its serialized files and
    // makes the bundle (main thread).
    // A cache entry that fails to load is deleted.
    bool ConvertToAssetBundle();

    const String& GetName() const { return m_Name; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
    // The instance id of the made bundle; 0 until there is one.
    int32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    AssetBundle* GetAssetBundle() const;
    uint64_t GetDataSize() const { return m_DataSize; }
    const String& GetDataFolderPath() const { return m_DataFolderPath; }
    bool HasStorage() const { return m_Storage != nullptr; }

protected:
    bool MakeAssetBundle();
    bool CreateAssetBundleObject(const std::vector<String>& paths);
    // Drops the storage and, not cached, deletes the memory folder.
    void ReleaseDataFolder();
    void DestroyStorage();

    String m_Name;
    mutable CriticalSection m_ErrorLock;
    std::atomic<int32_t> m_ErrorCode{kAssetBundleLoadNone};
    String m_ErrorMessage;
    ArchiveStorageReader* m_Storage = nullptr;
    String m_DataFolderPath;
    bool m_DataFolderIsCached = false;
    // Made by this operation (a memory folder), so deleted when given up.
    bool m_DataFolderIsTemporary = false;
    bool m_HoldsMemoryFileSystem = false;
    std::atomic<int32_t> m_Result{0};
    uint32_t m_ExpectedCRC = 0;
    uint64_t m_DataSize = 0;
    bool m_CompatibilityChecks = true;
};

// A load that receives archive bytes in pieces and converts them into an
// uncompressed archive in a memory folder, which it then opens.
class AssetBundleStreamLoadOperation : public AssetBundleLoadOperation, public ArchiveConverterOwner
{
public:
    AssetBundleStreamLoadOperation(MemoryLabel label, const String& name);
    ~AssetBundleStreamLoadOperation() override;

    // Hands received bytes to the converter; false after an error or once a
    // storage is open.
    virtual bool Feed(const void* data, size_t length);
    // The whole archive at once, converted on this thread straight from the
    // caller's bytes, which must outlive FinishDecompression.
    bool FeedBorrowed(const void* data, size_t length);
    // Ends the conversion after the last bytes and opens the result.
    virtual bool FinishDecompression();
    // The main-thread completion of a download: makes the bundle (logging a
    // failure), then drops one reference.
    virtual void Complete();

    float GetProgress() const override;
    void SetPriority(int32_t priority) override;
    // Bytes of the converted archive produced so far; 0 before the converter.
    uint64_t GetDecompressedSize() const;
    // The size the converted archive will take; 0 before its header.
    uint64_t GetEstimatedSize() const;

    void SetBlockingFeed(bool blocking) { m_BlockingFeed = blocking; }
    // The cache entry's name; empty: the converted archive goes to memory.
    String GetCacheEntryPath() const;
    void SetCacheEntryPath(const String& path);

    // The converter's callbacks: open the destination, check the nodes.
    bool HeaderReady(ArchiveConverter& converter, ArchiveStorageReader& reader) override;
    bool DirectoryReady(ArchiveConverter& converter, ArchiveStorageReader& reader) override;

    // The cache side: a temporary cache folder for the converted archive,
    // its move into place as the entry, and the opening of an entry.
    bool PrepareCacheTarget(ArchiveConverter& converter);
    bool CommitToCache();
    // The entry another load committed, in place of this one's converted
    // copy (which is deleted); false when the folder holds no valid entry.
    bool TakeCommittedEntry(const String& entryFolder);
    // Virtual so tests can stand in for a cache entry.
    virtual bool LoadFromCache();

protected:
    bool FeedConverter(const void* data, size_t length, bool borrowed);
    bool FinishConversion();
    bool PrepareMemoryTarget(const ArchiveNodes& nodes);

    // Made and deleted on the feeding thread; other threads (a priority
    // change, the size queries) use it under m_ConverterLock, which its
    // making and its removal take too.
    ArchiveConverter* m_Converter = nullptr;
    mutable CriticalSection m_ConverterLock;
    File m_LockFile;
    String m_CacheEntryPath;
    std::atomic<float> m_ConversionProgress{0.0f};
    bool m_BlockingFeed = false;
};

// A file load at a byte offset: probed and, when its blocks cannot be read
// in place, streamed through the converter.
class AssetBundleFileLoadOperation : public AssetBundleStreamLoadOperation
{
public:
    AssetBundleFileLoadOperation(MemoryLabel label, const String& path, uint64_t offset);

    // Streams the file through the converter in pieces of 131072 bytes.
    bool ConvertFile();
    void Perform() override;

    const String& GetPath() const { return m_Path; }
    uint64_t GetOffset() const { return m_Offset; }

private:
    String m_Path;
    uint64_t m_Offset;
};

// The load of the legacy download's cached bundle: the cache entry of its URL
// and version, opened on the preload queue.
class AssetBundleCachedLoadOperation : public AssetBundleStreamLoadOperation
{
public:
    AssetBundleCachedLoadOperation(MemoryLabel label, const String& url, const Hash128& version);

    // Names the entry and queues the opening (one reference for the queue).
    void StartCachedLoad();
    void Perform() override;

    const String& GetURL() const { return m_URL; }
    const Hash128& GetVersion() const { return m_Version; }

private:
    String m_URL;
    Hash128 m_Version;
};

// True when a name of the archive's node table may be mounted: not empty,
// not absolute, without a ".." component and without a NUL.
bool IsSafeArchiveNodeName(const String& name);

// The loads of the bindings. The synchronous ones answer the bundle or null
// (the error logged); the asynchronous ones answer the operation with one
// reference for the caller, its work on the preload queue.
AssetBundle* LoadAssetBundleFromFile(const String& path, uint32_t crc, uint64_t offset);
AssetBundle* LoadAssetBundleFromMemory(const void* data, size_t size, uint32_t crc);
AssetBundleFileLoadOperation* LoadAssetBundleFromFileAsync(const String& path, uint32_t crc, uint64_t offset);
AssetBundleStreamLoadOperation* LoadAssetBundleFromMemoryAsync(const void* data, size_t size, uint32_t crc);

// Makes the stream load a download feeds (one reference for the download,
// one for its completion). Installed by this area's registration; tests
// install their own.
class AssetBundleStreamLoadMakerInterface
{
public:
    virtual AssetBundleStreamLoadOperation* MakeStreamLoadOperation(const String& name) = 0;

protected:
    ~AssetBundleStreamLoadMakerInterface() = default;
};

class NullAssetBundleStreamLoadMakerInterface final : public AssetBundleStreamLoadMakerInterface
{
public:
    AssetBundleStreamLoadOperation* MakeStreamLoadOperation(const String&) override { return nullptr; }
};

Seam<AssetBundleStreamLoadMakerInterface>& AssetBundleStreamLoadMakerSeam();
