#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

class TypeRegistry;

// The base of the project settings and engine-wide services stored as
// objects. A manager lives in one global manager slot while it exists and
// clears that slot when it is destroyed.
class GameManager : public Object
{
    SORVI_DECLARE_OBJECT_CLASS(GameManager, Object)
    // No fields: a manager without fields of its own stores an empty "Base".
    SORVI_DECLARE_OBJECT_SERIALIZE()

    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    // Empties every manager slot that holds this object.
    void BeforeDestroy() override;
    // The class name.
    const char* GetName() const override;

    // Operations managers add, in slot order; their callers lie outside the
    // object model. Whether the data the manager refers to is there (the
    // per-scene occlusion and navigation settings answer it).
    virtual bool IsDataAvailable() const { return true; }
    // Two hooks of the managers' shut-down.
    virtual void ShutdownHookFirst() {}
    virtual void ShutdownHookSecond() {}

    // Registers GameManager, GlobalGameManager and LevelGameManager.
    static void RegisterClass(TypeRegistry& registry);
};

template <class TransferFunction> void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// A project-wide manager: one instance per class, global slots 0 to 24.
class GlobalGameManager : public GameManager
{
    SORVI_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)

    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
};

// A manager of the current scene, slots 25 to 28.
class LevelGameManager : public GameManager
{
    SORVI_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)

    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
};
