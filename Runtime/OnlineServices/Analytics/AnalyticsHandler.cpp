/*
 * Turns script calls into cloud events and hands them to the session service, answering each send
 * with a result code. A send first checks the enabled switch in the handler's config, which the
 * "analytics" section callback reads in; custom events must also pass the item, size and hourly
 * limits. The manager listens for player session states and creates the handler on a start, and
 * the handler listens for awakened scenes and reports them itself. Both give their raw address to
 * callback lists, so each has to unregister in its destructor.
 */
#include "Runtime/OnlineServices/Analytics/AnalyticsHandler.h"

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/ConfigSectionRegistry.h"
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
// 60 * 60 * 1000 ms: the hour over which max_event_per_hour is counted.
constexpr int64_t kRateWindowMs = 3600000;

void OnSceneAwakened(const void* handler, int32_t sceneHandle, AwakeFromLoadQueue&, int32_t)
{
    const_cast<AnalyticsHandler*>(static_cast<const AnalyticsHandler*>(handler))->OnSceneLoaded(sceneHandle);
}

void OnSessionStateForManager(const void* manager, int32_t state, uint32_t, uint32_t, uint32_t, uint32_t)
{
    auto* self = const_cast<SorviAnalyticsManager*>(static_cast<const SorviAnalyticsManager*>(manager));
    // A later session start finds the handler present and keeps it, along with its config and
    // registrations.
    if (state == PlayerSessionTracker::kStarted && self->GetHandler() == nullptr)
        self->GetOrCreateHandler();
}
} // namespace

AnalyticsHandler::AnalyticsHandler(AnalyticsSessionService& service)
    : m_Service(service), m_Registry(&service.GetRegistry())
{
    // The destructor still needs the registry to unregister, and a script handle can keep this
    // object alive after the manager is gone, so the handler holds its own reference.
    m_Registry->AddRef();
    m_RegisteredOnSceneList = GetGlobalCallbacks().afterSceneAwake.Register(nullptr, &OnSceneAwakened, this);
    RegisterSection(*m_Registry, "analytics", &OnAnalyticsSection, this, m_SectionRegistered);
}

AnalyticsHandler::~AnalyticsHandler()
{
    if (m_RegisteredOnSceneList)
        GetGlobalCallbacks().afterSceneAwake.Unregister(&OnSceneAwakened, this);
    // Has to come before the Release below, which may drop the last reference to the registry.
    UnregisterSection(*m_Registry, "analytics", &OnAnalyticsSection, this, m_SectionRegistered);
    m_Registry->Release();
}

void AnalyticsHandler::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // With the manager and one script handle the count is 2; whichever releases second deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AnalyticsHandler::OnAnalyticsSection(const void* owner, const String& name, JsonReadTransfer& reader)
{
    if (name == "analytics")
        const_cast<AnalyticsHandler*>(static_cast<const AnalyticsHandler*>(owner))->m_Config.Read(reader);
}

// Counts in fixed windows, not a sliding hour; start and count live in the service's persistent
// state, not in the handler. With limit 2, events at minutes 0 and 10 bring the count to 2, one at
// minute 20 is refused (2 + 1 > 2), and one at minute 60 opens a new window with count 1.
bool AnalyticsHandler::AllowCustomEvent(uint32_t limit)
{
    AnalyticsPersistentState& state = m_Service.GetPersistentState();
    const int64_t now = GetAnalyticsTimeMs();
    const int64_t sinceStart = now - static_cast<int64_t>(state.custom_event_time);
    // A negative difference means the clock was set back; that opens a new window instead of
    // blocking events until the old start is reached again.
    if (sinceStart >= 0 && sinceStart < kRateWindowMs)
    {
        if (static_cast<uint64_t>(state.custom_event_count) + 1 > limit)
            return false;
        ++state.custom_event_count;
        return true;
    }
    state.custom_event_time = static_cast<uint64_t>(now);
    state.custom_event_count = 1;
    return true;
}

int32_t AnalyticsHandler::SendCustomEvent(const CustomEventData& data)
{
    if (!m_Config.enabled)
        return kAnalyticsResultAnalyticsDisabled;
    if (data.GetCount() > m_Config.max_num_of_items)
        return kAnalyticsResultTooManyItems;
    if (data.GetSize() > m_Config.max_total_items_size)
        return kAnalyticsResultSizeLimitReached;
    // Checked last because passing it uses up one event of the hour; an event refused for its
    // items or size costs nothing.
    if (!AllowCustomEvent(m_Config.max_event_per_hour))
        return kAnalyticsResultTooManyRequests;
    // The event holds a reference to data, not a copy, so it must not outlive the caller's object.
    CustomEvent event(data);
    m_Service.RecordEvent(event, false);
    return kAnalyticsResultOk;
}

int32_t AnalyticsHandler::SendCustomEventName(const String& name)
{
    // The temporary lives until the full expression ends, which covers the whole call.
    return SendCustomEvent(CustomEventData(name));
}

int32_t AnalyticsHandler::SetUserId(const String& id)
{
    if (!m_Config.enabled)
        return kAnalyticsResultAnalyticsDisabled;
    // Each of the three user setters sends its own event with one field filled and the others left
    // at their defaults.
    UserInfoEvent event;
    event.custom_userid = id;
    m_Service.RecordEvent(event, false);
    return kAnalyticsResultOk;
}

int32_t AnalyticsHandler::SetUserGender(int32_t gender)
{
    if (!m_Config.enabled)
        return kAnalyticsResultAnalyticsDisabled;
    UserInfoEvent event;
    event.sex = gender == 0 ? "M" : gender == 1 ? "F" : "U";
    m_Service.RecordEvent(event, false);
    return kAnalyticsResultOk;
}

int32_t AnalyticsHandler::SetUserBirthYear(int32_t year)
{
    if (!m_Config.enabled)
        return kAnalyticsResultAnalyticsDisabled;
    UserInfoEvent event;
    event.birth_year = static_cast<uint32_t>(year);
    m_Service.RecordEvent(event, false);
    return kAnalyticsResultOk;
}

int32_t AnalyticsHandler::Transaction(const String& productId, double amount, const String& currency)
{
    return InternalTransaction(productId, amount, currency, String(), String(), false);
}

int32_t AnalyticsHandler::InternalTransaction(const String& productId, double amount, const String& currency,
                                              const String& receiptPurchaseData, const String& signature,
                                              bool usingIAPService)
{
    if (!m_Config.enabled)
        return kAnalyticsResultAnalyticsDisabled;
    if (productId.Empty() || currency.Empty())
        return kAnalyticsResultInvalidData;
    TransactionEvent event;
    event.productid = productId;
    event.amount = amount;
    event.currency = currency;
    // Drawn anew on each call, so two calls with the same product carry separately drawn ids.
    event.transactionid = static_cast<int64_t>(NewRandomId64());
    event.iap_service = usingIAPService;
    event.receiptData = receiptPurchaseData;
    event.signature = signature;
    m_Service.RecordEvent(event, false);
    return kAnalyticsResultOk;
}

int32_t AnalyticsHandler::FlushEvents()
{
    CloudService* cloud = m_Service.GetCloudService();
    // A missing cloud service and a failed Dispatch give the same code, and the enabled switch is
    // not consulted here.
    if (cloud == nullptr || !cloud->Dispatch())
        return kAnalyticsResultNotInitialized;
    return kAnalyticsResultOk;
}

void AnalyticsHandler::OnSceneLoaded(int32_t sceneHandle)
{
    SceneManager* scenes = GetSceneManagerPtr();
    const SceneRecord* scene = scenes != nullptr ? scenes->FindSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr || !m_Config.enabled || scene->GetName().Empty())
        return;
    const BuildSettings* build = GetBuildSettings();
    CustomEventData data(String("sorvi.sceneLoad"));
    data.AddString(String("level_name"), scene->GetName());
    data.AddInt32(String("level_num"), scene->GetBuildIndex());
    data.AddUInt32(String("total_levels"), build != nullptr ? static_cast<uint32_t>(build->scenes.size()) : 0u);
    CustomEvent event(data);
    // Recorded directly, not through SendCustomEvent, so scene reports neither use up the hourly
    // allowance nor get refused by the limits.
    m_Service.RecordEvent(event, false);
}

SorviAnalyticsManager::SorviAnalyticsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    m_Registered = GetPlayerSessionStateCallbacks().Register(nullptr, &OnSessionStateForManager, this);
}

SorviAnalyticsManager::~SorviAnalyticsManager()
{
    if (m_Registered)
        GetPlayerSessionStateCallbacks().Unregister(&OnSessionStateForManager, this);
    // Drops only the manager's reference; script handles may keep the handler alive.
    if (m_Handler != nullptr)
        m_Handler->Release();
}

void SorviAnalyticsManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{303, "SorviAnalyticsManager"};
    info.facts.globalManagerSlot = kAnalyticsManagerSlot;
    RegisterObjectClass<SorviAnalyticsManager>(registry, info);
}

AnalyticsHandler* SorviAnalyticsManager::GetOrCreateHandler()
{
    // Without a service the pointer stays null and the next call tries again. A new handler starts
    // with count 1, which is the manager's reference, so a caller that keeps the returned pointer
    // must AddRef it.
    if (m_Handler == nullptr)
        if (AnalyticsSessionService* service = GetAnalyticsSessionService())
            m_Handler = new AnalyticsHandler(*service);
    return m_Handler;
}

SorviAnalyticsManager* GetSorviAnalyticsManager()
{
    return ObjectCast<SorviAnalyticsManager>(GlobalManagerSlots::GetManager(kAnalyticsManagerSlot));
}
