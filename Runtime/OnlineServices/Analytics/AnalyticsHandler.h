#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsConfiguration.h"

class AnalyticsSessionService;
class ConfigSectionRegistry;
class CustomEventData;
class JsonReadTransfer;
class TypeRegistry;

// Result codes of the script-facing analytics operations.
enum AnalyticsResult : int32_t
{
    kAnalyticsResultOk = 0,
    kAnalyticsResultNotInitialized = 1,
    kAnalyticsResultAnalyticsDisabled = 2,
    kAnalyticsResultTooManyItems = 3,
    kAnalyticsResultSizeLimitReached = 4,
    kAnalyticsResultTooManyRequests = 5,
    kAnalyticsResultInvalidData = 6,
};

// What game scripts send through: custom events within the limits of the
// "analytics" section, user information and transactions; it also reports
// every loaded scene as a "sorvi.sceneLoad" custom event. Counted: the
// manager holds the first reference, every script handle another.
class AnalyticsHandler
{
public:
    explicit AnalyticsHandler(AnalyticsSessionService& service);
    AnalyticsHandler(const AnalyticsHandler&) = delete;
    AnalyticsHandler& operator=(const AnalyticsHandler&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    int32_t SendCustomEvent(const CustomEventData& data);
    int32_t SendCustomEventName(const String& name);
    int32_t SetUserId(const String& id);
    int32_t SetUserGender(int32_t gender);
    int32_t SetUserBirthYear(int32_t year);
    int32_t Transaction(const String& productId, double amount, const String& currency);
    int32_t InternalTransaction(const String& productId, double amount, const String& currency,
                                const String& receiptPurchaseData, const String& signature, bool usingIAPService);
    int32_t FlushEvents();
    // The rate window: false refuses the event and leaves the count.
    bool AllowCustomEvent(uint32_t limit);
    void OnSceneLoaded(int32_t sceneHandle);

    const AnalyticsSectionConfig& GetConfig() const { return m_Config; }

private:
    ~AnalyticsHandler();
    static void OnAnalyticsSection(const void* owner, const String& name, JsonReadTransfer& reader);

    std::atomic<int32_t> m_RefCount{1};
    AnalyticsSessionService& m_Service;
    ConfigSectionRegistry* m_Registry;
    bool m_RegisteredOnSceneList = false;
    bool m_SectionRegistered = false;
    AnalyticsSectionConfig m_Config;
};

// The project's analytics manager (global manager slot 21): it creates the
// handler when the first player session starts.
class SorviAnalyticsManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(SorviAnalyticsManager, GlobalGameManager)

public:
    SorviAnalyticsManager(MemoryLabel label, ObjectCreationMode mode);
    ~SorviAnalyticsManager() override;
    static void RegisterClass(TypeRegistry& registry);

    // Null without a session service.
    AnalyticsHandler* GetOrCreateHandler();
    AnalyticsHandler* GetHandler() const { return m_Handler; }

private:
    AnalyticsHandler* m_Handler = nullptr;
    bool m_Registered = false;
};

SorviAnalyticsManager* GetSorviAnalyticsManager();
