#pragma once

#include <list>
#include <map>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/OnlineServices/Cloud/CloudService.h"

class TypeRegistry;

// The project-wide owner of the cloud services (global manager slot 20):
// one service per type, made on first request, and the list of initialised
// ones that the player loop updates once per frame.
class CloudWebServicesManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)

public:
    CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;
    static void RegisterClass(TypeRegistry& registry);

    // Null for the unknown type and the count.
    CloudService* GetService(CloudServiceType type);
    // Each initialised service of a type other than Editor, once.
    void Update();

    // The services' own bookkeeping.
    void Activate(CloudService* service);
    void Deactivate(CloudService* service);
    void ForgetService(CloudService* service);
    size_t GetActiveServiceCount() const { return m_Active.size(); }

private:
    std::map<CloudServiceType, CloudService*> m_Services;
    std::list<CloudService*> m_Active;
};

// The manager in slot 20, or null.
CloudWebServicesManager* GetCloudWebServicesManager();
