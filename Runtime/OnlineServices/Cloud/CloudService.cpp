/*
 * Ties a service's folder, worker queue, session container, dispatcher and downloads into one
 * lifetime. Initialize builds the folders and connects the parts, Update drives them from the main
 * thread, and Shutdown takes them apart again. File reads can run on the worker and downloads
 * finish in Update; both report to the listener under m_ListenerLock.
 */
#include "Runtime/OnlineServices/Cloud/CloudService.h"

#include <cstdio>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/KnownFolders.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Files/PrivateFolders.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/OnlineServices/Cloud/CloudWebServicesManager.h"

namespace
{
const char* const kServiceTypeNames[kCloudServiceTypeCount] = {"UnknownType", "Analytics", "Editor"};

String WithoutTrailingSlash(String path)
{
    while (path.Length() > 1 && path[path.Length() - 1] == '/')
        path.Erase(path.Length() - 1);
    return path;
}
} // namespace

String GetCloudServicesBaseFolder()
{
    String base = GetXdgDataHome();
    if (base.Empty())
        base = GetSystemTemporaryFolder();
    return WithoutTrailingSlash(base);
}

bool CloudFileWriter::OpenTarget(const String& path)
{
    m_Path = path;
    const String parent = DeleteLastPathNameComponent(path);
    if (!parent.Empty() && !IsDirectoryCreated(parent))
        CreateDirectoryRecursive(parent);
    // The file is created here but stays closed; ReceiveData opens it.
    if (!IsFileCreated(path))
        CreateFileIfMissing(path.CStr());
    return IsDirectoryCreated(parent) && IsFileCreated(path);
}

size_t CloudFileWriter::ReceiveData(const void* data, size_t size)
{
    if (m_Failed)
        return 0;
    // Until the first call the file stays unopened, so a download that delivers no body leaves the
    // earlier content in place.
    if (!m_Opened)
    {
        // The file flags "not indexed" and 8 have no meaning on this platform.
        m_Opened = m_File.OpenPath(m_Path.CStr(), kFileOpenWrite);
        if (!m_Opened)
        {
            m_Failed = true;
            return 0;
        }
    }
    uint64_t written = 0;
    if (size > 0 && !m_File.Write(size, data, &written))
        return 0;
    m_BytesWritten += written;
    return static_cast<size_t>(written);
}

void CloudFileWriter::CloseFile()
{
    if (m_Opened)
        m_File.Close();
    m_Opened = false;
}

void CloudFileWriter::OnDone()
{
    CloseFile();
    CloudRequestHandler::OnDone();
}

void CloudFileWriter::OnFailed()
{
    CloseFile();
    CloudRequestHandler::OnFailed();
}

CloudService::CloudService(CloudWebServicesManager& manager, CloudServiceType type)
    : m_Manager(manager), m_Type(type), m_TypeName(kServiceTypeNames[type < kCloudServiceTypeCount ? type : 0])
{
}

CloudService::~CloudService()
{
    Shutdown();
}

void CloudService::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // manager has to forget the pointer before the object is deleted.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Shutdown();
    m_Manager.ForgetService(this);
    delete this;
}

bool CloudService::Initialize(const String& identifier, uint32_t flags)
{
    if (m_Initialized)
        return false;
    m_Identifier = identifier;
    const String base = GetCloudServicesBaseFolder();
    // With base "/data", identifier "app" and the analytics type this gives
    // "/data/Sorvi/app/Analytics".
    m_ServiceFolder =
        FormatString("%s%c%s%c%s%c%s", base.CStr(), '/', "Sorvi", '/', identifier.CStr(), '/', m_TypeName.CStr());
    // The archive lies inside this folder, so clearing the service folder removes the archive as
    // well.
    if ((flags & kClearServiceFolder) != 0 && IsDirectoryCreated(m_ServiceFolder))
        DeletePath(m_ServiceFolder.CStr(), true);
    m_ArchiveFolder = AppendPathName(m_ServiceFolder, "ArchivedEvents");
    if ((flags & kClearArchive) != 0 && IsDirectoryCreated(m_ArchiveFolder))
        DeletePath(m_ArchiveFolder.CStr(), true);
    if (!IsDirectoryCreated(m_ArchiveFolder))
    {
        // The folders hold user and device identifiers: private to the user.
        CreateDirectoryRecursive(base);
        const String relative = FormatString("Sorvi/%s/%s/ArchivedEvents", identifier.CStr(), m_TypeName.CStr());
        MakePrivateFolders(base.CStr(), relative.CStr());
    }

    // The worker comes first because the container and the dispatcher are both handed the
    // scheduler to queue their jobs on.
    m_Scheduler.Initialize();
    m_ReadBuffer = new char[kReadBufferSize];
    m_Sessions.Init(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Init(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler);
    m_Sessions.SetSink(&m_Dispatcher);
    m_Manager.Activate(this);
    m_Initialized = true;
    return true;
}

bool CloudService::Shutdown()
{
    if (!m_Initialized)
        return false;
    m_Initialized = false;
    m_Manager.Deactivate(this);
    m_Sessions.SetNone();
    m_Dispatcher.SetNone();
    m_Scheduler.Shutdown();
    // Freed after the scheduler has drained and joined its worker, so no queued job can still be
    // using the buffer lent to the dispatcher.
    delete[] m_ReadBuffer;
    m_ReadBuffer = nullptr;
    for (CloudDownloadRequest* download : m_Downloads)
        delete download;
    m_Downloads.clear();
    return true;
}

bool CloudService::Dispatch()
{
    if (!m_Initialized)
        return false;
    // Scheduled before the session check, so a false result for a missing session still leaves a
    // dispatch scheduled.
    m_Dispatcher.ScheduleDispatch();
    if (m_Sessions.GetState() == SessionContainer::kNone)
        return false;
    m_Sessions.ScheduleCloseCurrent();
    return true;
}

bool CloudService::SetDispatchConfig(const DispatchConfig& config, const CloudHeaderMap& headers)
{
    return m_Dispatcher.Start(config, headers);
}

String CloudService::ServicePath(const String& fileName) const
{
    return AppendPathName(m_ServiceFolder, fileName);
}

bool CloudService::WriteFile(const String& fileName, const void* data, size_t length)
{
    if (!m_Initialized)
        return false;
    CloudFileWriter writer;
    if (!writer.OpenTarget(ServicePath(fileName)))
        return false;
    const size_t written = writer.ReceiveData(data, length);
    writer.OnDone();
    // A short write counts as a failure, though the bytes that were written stay in the file.
    return written == length;
}

bool CloudService::ReadFile(const String& fileName, String& content)
{
    content.Clear();
    return m_Initialized && ReadServiceFile(fileName, content);
}

bool CloudService::ReadServiceFile(const String& fileName, String& content) const
{
    File file;
    if (!file.OpenPath(ServicePath(fileName).CStr(), kFileOpenRead))
        return false;
    const uint64_t length = file.GetLength();
    // An empty file counts as a failed read. If 10 bytes are expected and 4 arrive, the content is
    // cut to those 4 and the result is false.
    bool ok = length != 0 && content.Resize(static_cast<size_t>(length));
    uint64_t got = 0;
    ok = ok && file.Read(length, content.GetMutableData(), &got) && got == length;
    file.Close();
    if (!ok)
        content.Resize(static_cast<size_t>(got));
    return ok;
}

void CloudService::ReadFileJob(void* userData)
{
    ReadJob* job = static_cast<ReadJob*>(userData);
    String content;
    // A read queued before the shutdown still reads: the folder is there.
    const bool read = job->service->ReadServiceFile(job->fileName, content);
    {
        // Held across the call, so SetListener on another thread waits until the listener has
        // returned. The mutex is recursive, so the listener may itself call SetListener.
        std::lock_guard<std::recursive_mutex> hold(job->service->m_ListenerLock);
        if (job->service->m_Listener != nullptr)
            job->service->m_Listener->OnFileRead(job->fileName, content, read);
    }
    delete job;
}

bool CloudService::ReadFileAsync(const String& fileName)
{
    if (!m_Initialized)
        return false;
    // The job keeps a plain pointer to the service; that holds because Shutdown drains the worker
    // before the service is destroyed. ReadFileJob deletes the job.
    ReadJob* job = new ReadJob{fileName, this};
    if (m_Scheduler.ScheduleJob(&ReadFileJob, job))
        return true;
    // A refused job will not run, so it has to be deleted here.
    delete job;
    return false;
}

bool CloudService::StartDownload(const String& fileName, const String& url, const CloudHeaderMap* headers)
{
    if (!m_Initialized)
        return false;
    CloudDownloadRequest* download = new CloudDownloadRequest();
    download->request.SetURL(url);
    download->request.SetHandler(&download->writer);
    download->fileName = fileName;
    if (!download->writer.OpenTarget(ServicePath(fileName)))
    {
        delete download;
        return false;
    }
    if (headers != nullptr)
        download->request.RequestHeaders() = *headers;
    m_Downloads.push_back(download);
    // Sent at once when it is alone in the list; otherwise it waits until StepDownloads has
    // finished those ahead of it.
    if (m_Downloads.size() == 1)
        download->request.Send();
    return true;
}

void CloudService::StepDownloads()
{
    if (m_Downloads.empty())
        return;
    CloudDownloadRequest& download = *m_Downloads.front();
    download.request.Poll();
    if (!download.writer.IsDone())
        return;
    // Counts as changed unless the answer's ETag equals the one sent in If-None-Match: sent "v1"
    // and answered "v1" is unchanged, answered "v2" is changed, and so is an answer without an
    // ETag.
    download.changed = true;
    if (const String* eTag = download.request.GetResponseHeader("ETag"))
    {
        download.eTag = *eTag;
        if (const String* sent = download.request.GetRequestHeader("If-None-Match"))
            download.changed = !(*sent == *eTag);
    }
    // Set before the listener is called, since LastDownloadReachedFile is meant to be read during
    // OnDownloadDone.
    m_LastDownloadReachedFile = !download.writer.IsError() && !download.writer.HasWriteFailed();
    std::unique_lock<std::recursive_mutex> hold(m_ListenerLock);
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(download.fileName, download.eTag, download.changed,
                                   download.request.GetResponseCode());
    hold.unlock();
    // Removed after the callback, so a download started by the listener sees a list that is not
    // empty and is queued, not sent; the Send below then starts whichever is next. The reference
    // stays valid if the list grows, because the list holds pointers.
    m_Downloads.erase(m_Downloads.begin());
    delete &download;
    if (!m_Downloads.empty())
        m_Downloads.front()->request.Send();
}

void CloudService::Update()
{
    // Downloads go first, so a dispatch configuration set from OnDownloadDone is in place when the
    // dispatcher updates in the same pass.
    StepDownloads();
    m_Sessions.Update();
    m_Dispatcher.Update();
}
