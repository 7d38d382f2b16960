#pragma once

#include <cstdint>

// A shader property addressed by a 32-bit id instead of its text. -1 is
// unset; ids 0 and up are registered names; the top two bits flag the
// built-in vector (0x40000000), matrix (0x80000000) and texture (0xC0000000)
// parameters, whose index in their table is in the low 30 bits.
struct FastPropertyName
{
    static constexpr uint32_t kBuiltinVectorFlag = 0x40000000u;
    static constexpr uint32_t kBuiltinMatrixFlag = 0x80000000u;
    static constexpr uint32_t kBuiltinTextureFlag = 0xC0000000u;
    static constexpr uint32_t kBuiltinFlagMask = 0xC0000000u;
    static constexpr uint32_t kIndexMask = 0x3FFFFFFFu;

    int32_t index = -1;

    // Sets the id of the text. Before the registry exists the request is
    // queued (the text must live until then) and the id is set when the
    // registry is created.
    void Init(const char* name);
    // The text of the id; "<noninit>" for unset and unknown ids.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (static_cast<uint32_t>(index) & kBuiltinFlagMask) != 0; }
};

// The queue of Init requests made before the registry exists. Zero-initialised
// static storage, usable from any static initialiser. Appending past its
// capacity stops start-up with a message.
struct PendingPropertyNames
{
    static constexpr int kCapacity = 500;
    struct Entry
    {
        FastPropertyName* target;
        const char* name;
    };

    bool Append(FastPropertyName* target, const char* name);

    int count;
    Entry entries[kCapacity];
};

// Creates the registry: the built-in name tables, the empty name (id 0), then
// every queued request in the order it was queued.
void CreatePropertyNameRegistry();
// Frees every copied name, the map and the id table; Init queues again after.
void DestroyPropertyNameRegistry();
bool PropertyNameRegistryExists();

// The id of a text; -1 before the registry exists.
int32_t GetPropertyIDFromString(const char* name);
// The device layer's name lookup, through the registry.
void InstallShaderPropertyNames();
// CRC-32 of the text masked with 0x0FFFFFFF.
uint32_t GetPropertyNameHash(const char* name);
// The id of the last registered name, in text order, whose hash matches; -1
// when none does.
int32_t GetPropertyIDFromNameHash(uint32_t hash);

// Fills the built-in time vectors of the calling thread's device from the time
// t (the time manager's current time when negative) and its frame deltas.
void SetShaderTimeValues(double time);
