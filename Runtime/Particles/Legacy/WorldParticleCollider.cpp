// The legacy world collider: one ray per moving particle along this step's
// travel; a hit puts the particle back in front of the surface with a
// reflected, damped velocity.
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

template <class TransferFunction> void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferFields(transfer);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

void WorldParticleCollider::Reset()
{
    Component::Reset();
    static_cast<LegacyColliderFields&>(*this) = LegacyColliderFields();
}

void WorldParticleCollider::UpdateParticleCollider(LegacyParticleArray& particles, LegacyParticleInfo& info,
                                                   float deltaTime)
{
    RaycastInterface* raycast = GetRaycastInterface();
    // Squared once so that the loop can compare squared speeds without a square root.
    const float minKill2 = minKillVelocity * minKillVelocity;
    const bool world = info.useWorldSpace;
    // Stays the identity for world-space particles or without a transform. Otherwise it carries no
    // scale, which is what allows the transpose below to serve as the inverse.
    Matrix4x4f m;
    m.SetIdentity();
    if (!world)
        if (Transform* transform = GetTransform())
            m = transform->GetLocalToWorldMatrixNoScale();
    Matrix3x3f r, rt;
    r.FromMatrix4x4(m);
    // The inverse of the rotation is its transpose.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            rt.Get(row, column) = r.Get(column, row);
    const Vector3f translation = m.GetPosition();

    size_t i = 0;
    while (i < particles.size())
    {
        LegacyParticle& p = particles[i];
        const Vector3f step = p.velocity * deltaTime;
        const Vector3f position = world ? p.position : m.MultiplyPoint3(p.position);
        const Vector3f d = world ? step : r.MultiplyVector3(step);
        const float length = Magnitude(d);
        RaycastHit hit;
        // The length test comes first, so d / length never divides by zero. The ray starts one
        // step back, where the particle was before it moved, and reaches half its size further: a
        // step of 1 and size 0.2 give a ray of 1.1.
        if (length < 1e-5f || raycast == nullptr ||
            !raycast->Raycast(position - d, d / length, length + p.size * 0.5f, collidesWith, 0, &hit))
        {
            ++i;
            continue;
        }
        // Damped, then mirrored at the surface: (3, −4, 0) with bounceFactor 0.5 and normal (0, 1,
        // 0) becomes (1.5, −2, 0) and then (1.5, 2, 0).
        Vector3f v = (world ? p.velocity : r.MultiplyVector3(p.velocity)) * bounceFactor;
        v = v - hit.normal * (2.0f * Dot(hit.normal, v));
        // Slightly more than half the size, so that the particle's edge is left just clear of the
        // surface.
        const Vector3f placed = hit.point + hit.normal * (p.size * 0.51f);
        if (world)
        {
            p.position = placed;
            p.velocity = v;
        }
        else
        {
            // Undoes the matrix in reverse order, translation first and then rotation; the
            // velocity is a direction and takes the rotation only.
            p.position = rt.MultiplyVector3(placed - translation);
            p.velocity = rt.MultiplyVector3(v);
        }
        if (sendCollisionMessage)
        {
            Object* collider = Object::FindByInstanceID(hit.colliderInstanceID);
            Component* other = ObjectCast<Component>(collider);
            GameObject* self = GetGameObject();
            GameObject* otherObject = other != nullptr ? other->GetGameObject() : nullptr;
            // Both sides are told or neither: each message carries the opposite game object.
            if (self != nullptr && otherObject != nullptr)
            {
                SendMessage(kOnParticleCollision, MessagePayload::WithObject(otherObject));
                other->SendMessage(kOnParticleCollision, MessagePayload::WithObject(self));
            }
        }
        // Energy is lost only on a hit, since particles that miss have already moved on to the
        // next index.
        p.energy -= collisionEnergyLoss;
        if (p.energy <= 0.0f || SqrMagnitude(p.velocity) < minKill2)
        {
            // The slot is examined again after a removal, so i must not advance; a removed
            // particle does not widen the box.
            ParticleEmitter::RemoveParticle(particles, i);
            continue;
        }
        info.aabb.Encapsulate(p.position);
        ++i;
    }
}
