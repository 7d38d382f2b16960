#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The project's quality levels. Registered as "QualitySettings", 47.
// STAND-IN: QualitySettings: no quality levels; registered class only
class QualitySettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)

    QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
