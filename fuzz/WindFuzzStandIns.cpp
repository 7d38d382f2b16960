// The wind asset's reach into the wind module, for the fuzz programs: no
// wind module runs here, so no manager exists for the asset to join.

#include "Runtime/Landscape/Wind/WindManager.h"

WindManager* GetWindManager()
{
    return nullptr;
}

void WindManager::RegisterWind(SpeedTreeWind&) {}

void WindManager::UnregisterWind(SpeedTreeWind&) {}
