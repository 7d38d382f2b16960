/*
 * Creates cloud services on demand, keeps one per type and updates the active ones whenever the
 * player loop reaches the cloud phase. The constructor hooks UpdateCloudServices into the loop,
 * and that function finds the manager again through its global slot. Services enter and leave
 * m_Active through Activate and Deactivate, while m_Services holds them until ForgetService or the
 * destructor.
 */
#include "Runtime/OnlineServices/Cloud/CloudWebServicesManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsServiceStart.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
void UpdateCloudServices()
{
    StartAnalyticsCloudServiceOnce();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Update();
}
} // namespace

CloudWebServicesManager::CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    SetPlayerLoopPhase(PlayerLoopPhase::kCloudServicesUpdate, &UpdateCloudServices);
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    // Releasing may destroy a service, which then leaves the map.
    std::vector<CloudService*> services;
    for (const auto& [type, service] : m_Services)
        services.push_back(service);
    for (CloudService* service : services)
        service->Release();
    m_Services.clear();
    m_Active.clear();
}

void CloudWebServicesManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{301, "CloudWebServicesManager"};
    info.facts.globalManagerSlot = kCloudWebServicesManagerSlot;
    RegisterObjectClass<CloudWebServicesManager>(registry, info);
}

CloudService* CloudWebServicesManager::GetService(CloudServiceType type)
{
    if (type <= kCloudServiceUnknown || type >= kCloudServiceTypeCount)
        return nullptr;
    auto it = m_Services.find(type);
    if (it != m_Services.end())
        return it->second;
    CloudService* service = new CloudService(*this, type);
    m_Services[type] = service;
    return service;
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_Active.begin(); it != m_Active.end();)
    {
        CloudService* service = *it;
        if (!service->IsInitialized() || service->GetServiceType() == kCloudServiceEditor)
        {
            // Erasing here only ends the updates; the service stays in m_Services and GetService
            // still returns it.
            it = m_Active.erase(it);
            continue;
        }
        // Step on before the call: a service that deactivates itself in Update removes its own
        // list node, and the iterator is already past it.
        ++it;
        service->Update();
    }
}

void CloudWebServicesManager::Activate(CloudService* service)
{
    // Repeated activation leaves a single entry, so a service gets one update per pass.
    if (std::find(m_Active.begin(), m_Active.end(), service) == m_Active.end())
        m_Active.push_back(service);
}

void CloudWebServicesManager::Deactivate(CloudService* service)
{
    m_Active.remove(service);
}

void CloudWebServicesManager::ForgetService(CloudService* service)
{
    // Both containers hold raw pointers, so a service that goes away has to leave both.
    Deactivate(service);
    for (auto it = m_Services.begin(); it != m_Services.end(); ++it)
        if (it->second == service)
        {
            m_Services.erase(it);
            break;
        }
}

CloudWebServicesManager* GetCloudWebServicesManager()
{
    return ObjectCast<CloudWebServicesManager>(GlobalManagerSlots::GetManager(kCloudWebServicesManagerSlot));
}
