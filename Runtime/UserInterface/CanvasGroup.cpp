#include "Runtime/UserInterface/CanvasGroup.h"

CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void CanvasGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<CanvasGroup>(registry, {225, "CanvasGroup", "UI"});
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Alpha < 0.0f)
        m_Alpha = 0.0f;
    else if (m_Alpha > 1.0f)
        m_Alpha = 1.0f;
}
