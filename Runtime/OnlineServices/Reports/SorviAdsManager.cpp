/*
 * Registers the ads manager class under id 292, with its global manager slot set in the facts
 * beforehand.
 */
#include "Runtime/OnlineServices/Reports/SorviAdsManager.h"

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"

void SorviAdsManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{292, "SorviAdsManager"};
    info.facts.globalManagerSlot = kAdsManagerSlot;
    RegisterObjectClass<SorviAdsManager>(registry, info);
}
