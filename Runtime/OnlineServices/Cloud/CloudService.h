#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/OnlineServices/Cloud/CloudJobScheduler.h"
#include "Runtime/OnlineServices/Cloud/CloudWebRequest.h"
#include "Runtime/OnlineServices/Cloud/DataDispatcher.h"
#include "Runtime/OnlineServices/Cloud/SessionContainer.h"

class CloudWebServicesManager;

enum CloudServiceType : int32_t
{
    kCloudServiceUnknown = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
    kCloudServiceTypeCount = 3,
};

// The client of a service (the analytics manager).
class CloudServiceListener
{
public:
    // Main thread.
    virtual void OnDownloadDone(const String& fileName, const String& eTag, bool changed, int32_t responseCode) = 0;
    // The service's worker thread.
    virtual void OnFileRead(const String& fileName, const String& content, bool succeeded) = 0;

protected:
    ~CloudServiceListener() = default;
};

// Writes the body it receives to a file, opened on the first bytes.
class CloudFileWriter : public CloudRequestHandler
{
public:
    ~CloudFileWriter() override { CloseFile(); }
    // Makes the parent folders and the file; true when both exist.
    bool OpenTarget(const String& path) override;
    size_t ReceiveData(const void* data, size_t size) override;
    void OnDone() override;
    void OnFailed() override;
    bool HasWriteFailed() const { return m_Failed; }

private:
    void CloseFile();

    String m_Path;
    File m_File;
    bool m_Opened = false;
    bool m_Failed = false;
    uint64_t m_BytesWritten = 0;
};

struct CloudDownloadRequest
{
    CloudFileWriter writer;
    CloudWebRequest request;
    String eTag;
    bool changed = false;
    String fileName;
};

// One cloud service: its folder ("<data home>/Sorvi/<identifier>/<type
// name>", private to the user), a worker queue, the session container, the
// data dispatcher with its upload request, and the file downloads sent one
// at a time. Shared by reference count; the manager holds the first.
class CloudService
{
public:
    static constexpr size_t kReadBufferSize = 2048;
    enum InitializeFlags
    {
        kClearArchive = 1,
        kClearServiceFolder = 2,
    };

    CloudService(CloudWebServicesManager& manager, CloudServiceType type);
    ~CloudService();
    CloudService(const CloudService&) = delete;
    CloudService& operator=(const CloudService&) = delete;

    int32_t AddRef() { return m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // At zero the service shuts down and is destroyed.
    void Release();
    // Once it returns, no call reaches the listener it replaced: a read job
    // on a worker calls its listener under the same lock.
    void SetListener(CloudServiceListener* listener)
    {
        std::lock_guard<std::recursive_mutex> hold(m_ListenerLock);
        m_Listener = listener;
    }

    bool Initialize(const String& identifier, uint32_t flags);
    bool Shutdown();
    bool StartSession(const String& header, int32_t eventThreshold, int32_t sessionTimeout)
    {
        return m_Sessions.Start(header, eventThreshold, sessionTimeout);
    }
    bool PauseSession(bool flushNow) { return m_Sessions.Pause(flushNow); }
    bool StopSession() { return m_Sessions.Stop(); }
    bool StopDispatcher() { return m_Dispatcher.Stop(); }
    void ResetRetryBackoff() { m_Dispatcher.ResetRetryBackoff(); }
    bool QueueEvent(CloudEventRecord* record) { return m_Sessions.QueueEvent(record); }
    bool Dispatch();
    bool SetDispatchConfig(const DispatchConfig& config, const CloudHeaderMap& headers);
    bool WriteFile(const String& fileName, const void* data, size_t length);
    bool WriteFile(const String& fileName, const String& data)
    {
        return WriteFile(fileName, data.CStr(), data.Length());
    }
    bool ReadFile(const String& fileName, String& content);
    bool ReadFileAsync(const String& fileName);
    bool StartDownload(const String& fileName, const String& url, const CloudHeaderMap* headers);
    // Main thread, once per frame: downloads, session time-outs, uploads.
    void Update();

    CloudServiceType GetServiceType() const { return m_Type; }
    const String& GetTypeName() const { return m_TypeName; }
    const String& GetServiceFolder() const { return m_ServiceFolder; }
    const String& GetArchiveFolder() const { return m_ArchiveFolder; }
    bool IsInitialized() const { return m_Initialized; }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    DataDispatcher& GetDataDispatcher() { return m_Dispatcher; }
    size_t GetDownloadCount() const { return m_Downloads.size(); }
    // While OnDownloadDone runs: the download succeeded and its body (if
    // any) reached the file whole.
    bool LastDownloadReachedFile() const { return m_LastDownloadReachedFile; }

private:
    struct ReadJob
    {
        String fileName;
        CloudService* service;
    };
    static void ReadFileJob(void* job);
    bool ReadServiceFile(const String& fileName, String& content) const;
    void StepDownloads();
    String ServicePath(const String& fileName) const;

    CloudWebServicesManager& m_Manager;
    CloudServiceType m_Type;
    String m_Identifier;
    String m_TypeName;
    String m_ServiceFolder;
    String m_ArchiveFolder;
    CloudJobScheduler m_Scheduler;
    SessionContainer m_Sessions;
    CloudWebRequest m_UploadRequest;
    DataDispatcher m_Dispatcher{m_UploadRequest};
    char* m_ReadBuffer = nullptr;
    bool m_Initialized = false;
    std::atomic<int32_t> m_RefCount{1};
    std::vector<CloudDownloadRequest*> m_Downloads;
    std::recursive_mutex m_ListenerLock;
    CloudServiceListener* m_Listener = nullptr;
    bool m_LastDownloadReachedFile = false;
};

// The folder below which the services keep theirs: the data home, else the
// temporary folder; no trailing '/'.
String GetCloudServicesBaseFolder();
