#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/ModuleSlots/AnimationBindingInterface.h"

class ParticleSystem;

// How a bound module value is stored.
enum class ParticlePropertyKind : uint8_t
{
    kCurveScalar, // a MinMaxCurve's scalar: the fast form is rebuilt
    kFloat,       // a float field, a colour or range component
    kInt,         // an int field exchanged as a float (truncated toward zero)
    kBool,        // 0 or 1; set when the value is not 0
    kBurstCount   // the emission's slot count, kept in [0, 4]
};

// One animatable value of a module: its full path and where it lives.
struct ParticlePropertyRow
{
    const char* path;
    ParticlePropertyKind kind;
    void* (*field)(ParticleSystem& system);
};

// One module's list of animatable values and its getter and setter.
struct ParticlePropertyDescriptor
{
    const char* moduleName;
    const ParticlePropertyRow* rows;
    int rowCount;
};

struct ParticlePropertyEntry
{
    uint32_t hash;
    const ParticlePropertyDescriptor* descriptor;
    const TypeDescriptor* valueType;
    int32_t index;
};

// The 21 descriptors in table order (every module but the sub-emitters).
const ParticlePropertyDescriptor* GetParticlePropertyDescriptors(int& count);
// A module's value at an index; 0 past the list.
float GetParticleProperty(const ParticlePropertyDescriptor& descriptor, ParticleSystem& system, int index);
// Waits for the system's jobs, then stores; nothing past the list.
void SetParticleProperty(const ParticlePropertyDescriptor& descriptor, ParticleSystem& system, int index, float value);

// The animation system's binding of ParticleSystem values by path: the
// entries of every descriptor, sorted by the path's CRC-32 read as a signed
// 32-bit integer.
class ParticlePropertyBindings : public AnimationBindingInterface
{
public:
    ParticlePropertyBindings();

    // The entry of the hash, or null.
    const ParticlePropertyEntry* FindEntry(uint32_t hash) const;
    // Hashes the path; whether an entry has that hash and a value type.
    bool FindBinding(const char* path, uint32_t& outHash) const;
    float GetFloat(ParticleSystem& system, uint32_t hash) const;
    void SetFloat(ParticleSystem& system, uint32_t hash, float value) const;
    size_t GetEntryCount() const { return m_Entries.Size(); }

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve& bind, int32_t value) const override;
    int32_t GetPPtrValue(const BoundCurve& bind) const override;
    bool GenerateBinding(const String& attribute, bool isPPtrCurve, CurveBinding& outBinding) const override;
    const TypeDescriptor* BindValue(Object* target, const CurveBinding& binding, BoundCurve& outBind) const override;
    String SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const override;
    String CurveAttributeToSerializedPath(const BoundCurve& bind) const override;

private:
    DynamicArray<ParticlePropertyEntry> m_Entries{kMemDynamicArray};
};

// The binding kind the table is registered under.
constexpr int kParticleSystemBindingKind = 27;

// The process's table, made by the class initialisation when the animation
// module is present; null otherwise.
ParticlePropertyBindings* GetParticlePropertyBindings();
void CreateParticlePropertyBindings();
void DestroyParticlePropertyBindings();
