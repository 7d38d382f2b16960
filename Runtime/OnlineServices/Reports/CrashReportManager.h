#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

struct CrashReportKey
{
    uint64_t messageHash = 0;
    uint64_t stackTraceHash = 0;
    bool operator<(const CrashReportKey& other) const
    {
        return messageHash != other.messageHash ? messageHash < other.messageHash
                                                : stackTraceHash < other.stackTraceHash;
    }
};

struct CrashReport
{
    String project_id;
    String message;
    String stack_trace;
    String version;
    String os;
    String cpu;
    String gfx;
    int32_t counter = 1;
};

// The compact JSON document of a report.
String WriteCrashReportDocument(const CrashReport& report);
// text cut back to at most limit bytes, ending on a whole UTF-8 character.
String CutToWholeCharacters(const char* text, size_t limit);

// Where crash reports go: a web request posting the document, which tests
// replace through the seam.
class CrashReportSendInterface
{
public:
    virtual void Send(const String& url, const String& document) = 0;

protected:
    ~CrashReportSendInterface() = default;
};

class NullCrashReportSendInterface final : public CrashReportSendInterface
{
public:
    void Send(const String& url, const String& document) override;
};

Seam<CrashReportSendInterface>& CrashReportSendSeam();

// Posts the documents of one session's exceptions: each distinct exception
// at once, then at a pause or quit how often it happened again.
class CrashReportService
{
public:
    static constexpr size_t kMaxReports = 100;
    static constexpr int32_t kMaxRepeats = 10000;
    CrashReportService(const String& eventUrl, const String& projectId);
    // Leaves the callbacks and flushes (Stop) before the service is freed.
    ~CrashReportService();
    CrashReportService(const CrashReportService&) = delete;
    CrashReportService& operator=(const CrashReportService&) = delete;

    void Capture(const char* message, const char* stackTrace, int logType);
    size_t Flush();
    void Stop();

    // The scripts' switch; a capture on another thread reads it.
    bool GetCaptureExceptions() const { return m_CaptureExceptions.load(std::memory_order_relaxed); }
    void SetCaptureExceptions(bool capture) { m_CaptureExceptions.store(capture, std::memory_order_relaxed); }
    bool IsRegistered() const { return m_Registered; }
    const String& GetReportUrl() const { return m_ReportUrl; }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    void Send(const CrashReport& report);
    void RegisterCallbacks();
    void UnregisterCallbacks();

    bool m_Registered = true;
    std::atomic<bool> m_CaptureExceptions{true};
    String m_ReportUrl;
    String m_ProjectId;
    std::map<CrashReportKey, CrashReport> m_Pending;
};

// The crash reporting manager (global manager slot 23): creates the service
// when a player session starts in a project that reports crashes.
class CrashReportManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(CrashReportManager, GlobalGameManager)

public:
    CrashReportManager(MemoryLabel label, ObjectCreationMode mode);
    ~CrashReportManager() override;
    static void RegisterClass(TypeRegistry& registry);

    void OnSessionState(int32_t state);
    CrashReportService* GetService() const { return m_Service; }

private:
    void DestroyService();

    CrashReportService* m_Service = nullptr;
};

// The manager in slot 23 as its own type, or null.
CrashReportManager* GetCrashReportManagerInSlot();
// The running session's crash report service, or null.
CrashReportService* GetCrashReportService();
