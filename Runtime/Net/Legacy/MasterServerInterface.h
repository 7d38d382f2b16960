#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The legacy master-server connection. Registered as "MasterServerInterface", 155; its data and behaviour come with
// its subsystem.
// STAND-IN: MasterServerInterface: no master-server connection or host list; registered class only
class MasterServerInterface : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)

    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
