#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The ads module's global manager (slot 17): present so that the module is
// part of a player; it holds nothing of its own.
class SorviAdsManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(SorviAdsManager, GlobalGameManager)

public:
    SorviAdsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
