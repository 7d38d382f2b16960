#include "Runtime/OnlineServices/Reports/SorviAdsManager.h"

#include "Runtime/Objects/TypeRegistry.h"

void SorviAdsManager::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SorviAdsManager>(registry, {292, "SorviAdsManager"});
}
