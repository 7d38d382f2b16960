#pragma once

#include "Runtime/Objects/Behaviour.h"

// Fades a user-interface subtree (registered as "CanvasGroup" in "UI", 225):
// every canvas renderer and nested canvas below is drawn with its alpha
// multiplied in. Interactable and blocks-raycasts are for the script side.
// Each change is announced with "OnCanvasGroupChanged" over its hierarchy.
class CanvasGroup : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);
    // Registers the transform-parent and transform-children handlers.
    static void InitializeClass();

    CanvasGroup(MemoryLabel label, ObjectCreationMode mode);

    // Enabling and disabling announce the change whatever the enabled state.
    void AddToManager() override { BroadcastChange(); }
    void RemoveFromManager() override { BroadcastChange(); }
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // An alpha below 0 becomes 0 and one above 1 becomes 1; NaN stays.
    void CheckConsistency() override;

    float GetAlpha() const { return m_Alpha; }
    // Compared before clamping: setting 1.7 twice announces twice.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value);
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value);
    // Announces the change when the group is enabled and its game object active.
    void NotifyChanged();

private:
    void BroadcastChange();

    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};
