#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The legacy networking manager. Registered as "NetworkManager", 149; its data and behaviour come with
// its subsystem.
// STAND-IN: NetworkManager: no legacy networking (connections, messages, per-frame update); registered class only
class NetworkManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)

    NetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
