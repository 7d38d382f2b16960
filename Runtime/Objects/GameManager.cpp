/*
 * Enters the three manager base classes in the type registry and empties a destroyed manager's
 * global slots, which would otherwise keep a dangling pointer.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(GameManager)

void GameManager::BeforeDestroy()
{
    Super::BeforeDestroy();
    GlobalManagerSlots::ClearManager(this);
}

const char* GameManager::GetName() const
{
    return GetTypeName();
}

void GameManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{9, "GameManager", "", true};
    // Set on GameManager's own info; the two derived entries below name no bucket here.
    info.facts.awakeBucket = kAwakeBucketManagers;
    RegisterObjectClass<GameManager>(registry, info);
    RegisterObjectClass<GlobalGameManager>(registry, {6, "GlobalGameManager", "", true});
    RegisterObjectClass<LevelGameManager>(registry, {3, "LevelGameManager", "", true});
}
