/*
 * Declares the listener component, which keeps its last position, velocity and world-to-local
 * matrix between updates so that other code can read them without touching the transform.
 */
#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class TypeRegistry;

// The ear: gives the kit the 3D listener position, velocity and
// orientation, and hosts the filters that apply to everything heard.
class AudioListener : public AudioBehaviour
{
    SORVI_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

    void AddToManager() override;
    void RemoveFromManager() override;
    void DynamicUpdate() override;
    void FixedUpdate() override;

    void UpdateListener();
    void ApplyFilters();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Matrix4x4f& GetWorldToLocal() const { return m_WorldToLocal; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    static void RegisterClass(TypeRegistry& registry);

private:
    static void InitializeClass();

    // Position at the last update, from which the next velocity is measured.
    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    // Update stage: 1 is FixedUpdate and 2 is DynamicUpdate. Both pass it through
    // ResolveVelocityUpdateMode first, so the starting 0 can be replaced.
    int m_VelocityUpdateMode = 0;
    Matrix4x4f m_WorldToLocal;
};
