#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

// Loads an asset bundle from bytes that arrive piece by piece. A new loader
// holds two references; Release drops one and the last one destroys it.
// STAND-IN: AssetBundleStreamLoader: no archive conversion or bundle registration; blocks are refused with an error
class AssetBundleStreamLoader
{
public:
    // Error codes behind GetErrorText.
    enum ErrorCode
    {
        kNoError = 0,
        kErrorCancelled = 1,
        kErrorInvalidCRC = 2,
        kErrorCacheInitialization = 3,
        kErrorNotAnAssetBundle = 4,
        kErrorNoSerializedData = 5,
        kErrorWrongVersion = 6,
        kErrorAlreadyLoaded = 7,
        kErrorReadFailed = 8,
        kErrorDecompression = 9,
        kErrorInternal = 10,
    };

    explicit AssetBundleStreamLoader(const String& name);
    virtual ~AssetBundleStreamLoader();
    AssetBundleStreamLoader(const AssetBundleStreamLoader&) = delete;
    AssetBundleStreamLoader& operator=(const AssetBundleStreamLoader&) = delete;

    void AddRef();
    void Release();

    const String& GetName() const { return m_Name; }
    String GetCacheFolderName();
    void SetCacheFolderName(const String& folder);
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    bool IsThreaded() const { return m_Threaded; }
    void SetThreaded(bool threaded) { m_Threaded = threaded; }
    int GetPriority() const { return m_Priority.load(); }
    virtual void SetPriority(int priority) { m_Priority.store(priority); }

    // False once the loader has failed or when it refuses the bytes.
    virtual bool AcceptBlock(const void* bytes, size_t length);
    // All bytes have arrived: finishes the conversion and checks the CRC.
    virtual bool Complete();
    // Registers the bundle (or logs the error text), then drops a reference.
    virtual void Finish();
    // The total size the archive header declares; 0 before the header.
    virtual uint64_t GetEstimatedSize() const { return 0; }
    // The instance id of the produced bundle; 0 until there is one.
    int32_t GetObjectReference() const { return m_ObjectReference; }

    String GetErrorText();
    bool HasFailed();

protected:
    void Fail(int code);
    void FailWithText(const String& text);
    void SetObjectReference(int32_t instanceID) { m_ObjectReference = instanceID; }

private:
    String m_Name;
    CriticalSection m_Lock;
    String m_CacheFolderName;
    String m_ErrorText;
    int m_ErrorCode = kNoError;
    bool m_Failed = false;
    uint32_t m_ExpectedCRC = 0;
    bool m_Threaded = false;
    std::atomic<int> m_Priority{2};
    std::atomic<int> m_References{2};
    int32_t m_ObjectReference = 0;
};

// The loader a download stream creates for its URL. Tests install their own
// maker; null restores the engine's.
using AssetBundleStreamLoaderMaker = AssetBundleStreamLoader* (*)(const String& name);
void SetAssetBundleStreamLoaderMaker(AssetBundleStreamLoaderMaker maker);
AssetBundleStreamLoader* CreateAssetBundleStreamLoader(const String& name);
