#pragma once

#include "Runtime/Objects/Behaviour.h"

// Settings shared by a user-interface subtree (registered as "CanvasGroup" in "UI", 225).
// STAND-IN: CanvasGroup: no effect on drawing, interaction or raycasts; only the stored settings
class CanvasGroup : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)

    static void RegisterClass(TypeRegistry& registry);

    CanvasGroup(MemoryLabel label, ObjectCreationMode mode);

    void AddToManager() override {}
    void RemoveFromManager() override {}
    // An alpha below 0 becomes 0 and one above 1 becomes 1; NaN stays.
    void CheckConsistency() override;

    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};
