/*
 * Holds the friction and bounciness of a 2D material and keeps them between 0 and 100000. The
 * setters clamp at once, while Transfer reads raw values that CheckConsistency then repairs.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
constexpr float kMaximum = 100000.0f;

float ClampValue(float value, float fallback)
{
    // Infinities take the fallback here instead of a bound: an infinite friction becomes 0.4,
    // while 250000 becomes 100000.
    return std::isfinite(value) ? std::clamp(value, 0.0f, kMaximum) : fallback;
}
} // namespace

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Friction = ClampValue(m_Friction, kDefaultFriction);
    m_Bounciness = ClampValue(m_Bounciness, kDefaultBounciness);
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    if (std::isnan(friction))
    {
        WarningStringObject("PhysicsMaterial2D.friction must be a number; the value is unchanged.", this);
        return;
    }
    // Only NaN is refused above, because std::clamp would hand it through. Positive infinity ends
    // up as 100000.
    m_Friction = std::clamp(friction, 0.0f, kMaximum);
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    if (std::isnan(bounciness))
    {
        WarningStringObject("PhysicsMaterial2D.bounciness must be a number; the value is unchanged.", this);
        return;
    }
    m_Bounciness = std::clamp(bounciness, 0.0f, kMaximum);
}

template <class TransferFunction> void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The names below are the keys of the stored data, so renaming one loses the values already
    // saved.
    transfer.SetVersion(1);
    transfer.Transfer(m_Friction, "friction");
    transfer.Transfer(m_Bounciness, "bounciness");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)

void PhysicsMaterial2D::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<PhysicsMaterial2D>(registry, {62, "PhysicsMaterial2D"});
}
