/*
 * Turns exceptions seen in the log into JSON crash reports and posts them during a player session.
 * The manager follows the session state: it creates the service at the start, flushes it at state
 * 2 and deletes it at state 0. The service listens to log messages, sends a new exception at once
 * and counts its repeats until the next flush. One process-wide lock covers capture, flushing and
 * registration, since log messages can arrive on any thread. Documents leave through a seam, whose
 * implementation here makes a web request.
 */
#include "Runtime/OnlineServices/Reports/CrashReportManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CityHash.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Mono/Json/JsonWriteTransfer.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/UploadHandlerRaw.h"

namespace
{
// A message is hashed and sent up to the same 255 bytes. A stack trace is sent up to 65535 bytes
// but hashed over its first 4096, so traces that differ only after that point count as the same
// exception.
constexpr size_t kMessageLimit = 255;
constexpr size_t kStackTraceLimit = 65535;
constexpr size_t kStackTraceKeyLimit = 4096;
constexpr int kLogTypeException = 4;

// Log listeners run on any thread: one lock for every service, held while a
// capture runs and while a service leaves the listeners, so that no capture
// can reach a service that is being freed.
std::recursive_mutex& CaptureLock()
{
    // The lock is recursive because one thread takes it several times over: OnLogMessage holds it,
    // Capture takes it again, and so do UnregisterCallbacks and Flush when a limit is passed.
    static std::recursive_mutex lock;
    return lock;
}
// The service that may receive log messages, or null; read and written under CaptureLock.
CrashReportService* s_Listening = nullptr;

void SendByWebRequest(const String& url, const String& document)
{
    SorviWebRequest* request = SorviWebRequest::Create();
    if (request == nullptr)
        return;
    UploadHandlerRaw* upload =
        NewWebRequestHandler<UploadHandlerRaw>(document.CStr(), static_cast<uint32_t>(document.Length()));
    upload->SetContentType(String("application/json"));
    if (request->IsModifiable())
    {
        request->SetUrl(url);
        request->SetMethod(kWebRequestMethodPost);
        request->SetRequestHeader(String("Content-Type"), String("application/json"));
        request->SetUploadHandler(upload);
    }
    // From here on the function gives up its own references, first to the handler and, once the
    // request has begun, to the request as well.
    upload->Release();
    request->Begin();
    request->Release();
}

void OnLogMessage(const void* service, const char* message, const char* stackTrace, int logType, bool)
{
    std::lock_guard<std::recursive_mutex> lock(CaptureLock());
    // The address is compared before it is used. A message that was waiting for the lock while its
    // service unregistered finds another value here and does not touch the old object.
    if (service == s_Listening)
        const_cast<CrashReportService*>(static_cast<const CrashReportService*>(service))
            ->Capture(message, stackTrace, logType);
}

void OnFlush(const void* service)
{
    const_cast<CrashReportService*>(static_cast<const CrashReportService*>(service))->Flush();
}

void OnScriptsReloaded(const void* service)
{
    // The reload may have dropped the listener; a second entry is refused by the check below.
    std::lock_guard<std::recursive_mutex> lock(CaptureLock());
    const LogMessageCallbackList& list = GetGlobalCallbacks().logMessage;
    for (int i = 0; i < list.Count(); ++i)
        if (list.EntryAt(i).userData == service)
            return;
    GetGlobalCallbacks().logMessage.Register(nullptr, &OnLogMessage, service);
}

void OnSessionStateForCrashReports(int32_t state, uint32_t, uint32_t, uint32_t, uint32_t)
{
    // The callback carries no user data, so it looks up the manager through its global slot and
    // does nothing when the slot gives none.
    if (CrashReportManager* manager = GetCrashReportManagerInSlot())
        manager->OnSessionState(state);
}
} // namespace

String CutToWholeCharacters(const char* text, size_t limit)
{
    size_t length = std::strlen(text);
    if (length <= limit)
        return String(text, length, kMemString);
    // text[length] is the first byte to be dropped. With a limit of 255 and a three-byte character
    // at offsets 254 to 256, text[255] is a continuation byte, so length falls to 254; the byte
    // there starts the character, the loop stops, and 254 whole bytes are kept.
    length = limit;
    // Step back over continuation bytes to the start of the character that
    // crosses the limit.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return String(text, length, kMemString);
}

String WriteCrashReportDocument(const CrashReport& report)
{
    // The writer works on a copy, so the caller's const report is left as it was.
    CrashReport copy = report;
    JsonWriteTransfer writer(0);
    writer.Transfer(copy.project_id, "project_id");
    writer.Transfer(copy.message, "message");
    writer.Transfer(copy.stack_trace, "stack_trace");
    writer.Transfer(copy.version, "version");
    writer.Transfer(copy.os, "os");
    writer.Transfer(copy.cpu, "cpu");
    writer.Transfer(copy.gfx, "gfx");
    writer.Transfer(copy.counter, "counter");
    String text;
    JsonDocumentToText(writer, text, false);
    return text;
}

SORVI_DEFINE_SEAM(CrashReportSendSeam, CrashReportSendInterface, NullCrashReportSendInterface, OnlineServices,
                  NullInPlayer)

void NullCrashReportSendInterface::Send(const String& url, const String& document)
{
    // Despite the class name this does post the document.
    SendByWebRequest(url, document);
}

CrashReportService::CrashReportService(const String& eventUrl, const String& projectId)
    : m_ReportUrl(FormatString("%s/%s", eventUrl.CStr(), projectId.CStr())), m_ProjectId(projectId)
{
    RegisterCallbacks();
}

CrashReportService::~CrashReportService()
{
    Stop();
}

void CrashReportService::RegisterCallbacks()
{
    std::lock_guard<std::recursive_mutex> lock(CaptureLock());
    GetApplicationQuitCallbacks().Register(nullptr, &OnFlush, this);
    GetGlobalCallbacks().exitPlayMode.Register(nullptr, &OnFlush, this);
    GetGlobalCallbacks().logMessage.Register(nullptr, &OnLogMessage, this);
    GetGlobalCallbacks().afterScriptsReloaded.Register(nullptr, &OnScriptsReloaded, this);
    // Set under the same lock as the registrations, so a message logged on another thread in the
    // meantime waits and then finds the service in place.
    s_Listening = this;
}

void CrashReportService::UnregisterCallbacks()
{
    std::lock_guard<std::recursive_mutex> lock(CaptureLock());
    GetApplicationQuitCallbacks().Unregister(&OnFlush, this);
    GetGlobalCallbacks().exitPlayMode.Unregister(&OnFlush, this);
    GetGlobalCallbacks().logMessage.Unregister(&OnLogMessage, this);
    GetGlobalCallbacks().afterScriptsReloaded.Unregister(&OnScriptsReloaded, this);
    if (s_Listening == this)
        s_Listening = nullptr;
}

void CrashReportService::Capture(const char* message, const char* stackTrace, int logType)
{
    // Cheap tests come first: ordinary log lines leave before any hashing or locking.
    if (logType != kLogTypeException || !m_Registered || !GetCaptureExceptions())
        return;
    message = message != nullptr ? message : "";
    stackTrace = stackTrace != nullptr ? stackTrace : "";
    const size_t messageLength = std::strlen(message);
    const size_t stackLength = std::strlen(stackTrace);
    // The lengths are capped before hashing, so equal leading bytes give equal keys. The hash
    // works on raw bytes, and unlike the sent text it may end in the middle of a character.
    const CrashReportKey key{CityHash64(message, std::min(messageLength, kMessageLimit)),
                             CityHash64(stackTrace, std::min(stackLength, kStackTraceKeyLimit))};
    std::lock_guard<std::recursive_mutex> lock(CaptureLock());
    auto it = m_Pending.find(key);
    if (it == m_Pending.end())
    {
        CrashReport report;
        report.project_id = m_ProjectId;
        report.message = CutToWholeCharacters(message, kMessageLimit);
        report.stack_trace = CutToWholeCharacters(stackTrace, kStackTraceLimit);
        if (const PlayerSettings* settings = GetPlayerSettings())
            report.version = settings->bundleVersion;
        report.os = GetOperatingSystemName();
        report.cpu = GetProcessorName();
        report.gfx = GetGraphicsCaps().rendererString;
        report.counter = 1;
        // The first occurrence goes out at once with counter 1. The stored copy then starts at 0,
        // so a later flush reports just the repeats: an exception seen four times sends 1 now and
        // 3 at the flush.
        Send(report);
        report.counter = 0;
        m_Pending.emplace(key, std::move(report));
        // The 100th distinct exception since the last flush still returns here; the 101st is sent
        // and stored, and then ends the capture. A known exception ends it when its counter
        // reaches 10001.
        if (m_Pending.size() <= kMaxReports)
            return;
    }
    else if (++it->second.counter <= kMaxRepeats && m_Pending.size() <= kMaxReports)
        return;
    // Past the limits the capture ends for this session.
    if (m_Registered)
    {
        // Cleared first, so that a later Stop, including the one in the destructor, finds nothing
        // left to do.
        m_Registered = false;
        UnregisterCallbacks();
        Flush();
    }
}

size_t CrashReportService::Flush()
{
    std::lock_guard<std::recursive_mutex> lock(CaptureLock());
    size_t sent = 0;
    for (auto& [key, report] : m_Pending)
    {
        // Zero means that the first report was already sent and nothing has happened since.
        if (report.counter == 0)
            continue;
        Send(report);
        report.counter = 0;
        ++sent;
    }
    // Emptying the map also restarts both limits. The same exception after a flush counts as new
    // and is posted at once with counter 1.
    m_Pending.clear();
    return sent;
}

void CrashReportService::Send(const CrashReport& report)
{
    CrashReportSendSeam()->Send(m_ReportUrl, WriteCrashReportDocument(report));
}

void CrashReportService::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(CaptureLock());
    // Makes a second call harmless: the callbacks are removed and the rest flushed one time.
    if (!m_Registered)
        return;
    m_Registered = false;
    UnregisterCallbacks();
    Flush();
}

CrashReportManager::CrashReportManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    GetPlayerSessionStateCallbacks().Register(&OnSessionStateForCrashReports);
}

CrashReportManager::~CrashReportManager()
{
    // Unsubscribing comes before the service is deleted, so no session change is delivered to a
    // manager that is being torn down.
    GetPlayerSessionStateCallbacks().Unregister(&OnSessionStateForCrashReports);
    DestroyService();
}

void CrashReportManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{304, "CrashReportManager"};
    info.facts.globalManagerSlot = kCrashReportManagerSlot;
    RegisterObjectClass<CrashReportManager>(registry, info);
}

void CrashReportManager::OnSessionState(int32_t state)
{
    // A service needs a cloud project id and the crash reporting switch; without them the session
    // runs with none. The URL and id are read at this moment, so later changes to the settings do
    // not reach a running service. A repeated state 1 keeps the existing one.
    if (state == 1 && m_Service == nullptr)
    {
        const PlayerSettings* settings = GetPlayerSettings();
        const SorviConnectSettings* connect = GetSorviConnectSettings();
        if (settings != nullptr && !settings->cloudProjectId.Empty() && connect != nullptr &&
            connect->m_CrashReportingSettings.m_Enabled)
            m_Service = new CrashReportService(connect->m_CrashReportingSettings.m_EventUrl, settings->cloudProjectId);
    }
    else if (state == 2 && m_Service != nullptr)
        m_Service->Flush();
    else if (state == 0)
        DestroyService();
}

void CrashReportManager::DestroyService()
{
    // The member is cleared before the delete, because the destructor still flushes; code that
    // asks for the service during that flush gets null rather than a half-destroyed object.
    CrashReportService* service = m_Service;
    m_Service = nullptr;
    delete service;
}

CrashReportManager* GetCrashReportManagerInSlot()
{
    return ObjectCast<CrashReportManager>(GetCrashReportManager());
}

CrashReportService* GetCrashReportService()
{
    CrashReportManager* manager = GetCrashReportManagerInSlot();
    return manager != nullptr ? manager->GetService() : nullptr;
}
