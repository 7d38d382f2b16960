// What the kit's object entry points share: the system lock, the float check
// of setters and the links of the DSP graph (a connection joins an output
// unit to one of its inputs).
#pragma once

#include <mutex>
#include <cmath>

#include "Runtime/Audio/Kit/KitInternal.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace FMOD
{
using Lock = std::lock_guard<std::recursive_mutex>;

inline bool IsBad(float v)
{
    return !std::isfinite(v) || (v != 0.0f && std::fpclassify(v) == FP_SUBNORMAL);
}

// Whether target is from or one of the units feeding it.
bool Reaches(DSP::Impl* from, DSP::Impl* target);
void Connect(DSP* output, DSP* input, float mix, DSPConnection** connection);
void Unlink(DSPConnection* c);
// Connections live under the kit's label; Unlink frees the one it removes,
// DeleteConnection one that is no longer in any unit's lists.
constexpr MemoryLabel kKitConnectionLabel = kMemFMOD;
void DeleteConnection(DSPConnection* c);

// The start of a channel entry point: the voice its handle names, under the
// system lock (s, lock and v), or ERR_INVALID_HANDLE.
#define KIT_VOICE()                                                                                                    \
    if (m_System == nullptr)                                                                                           \
        return ERR_INVALID_HANDLE;                                                                                     \
    System::Impl& s = *m_System->m_Impl;                                                                               \
    Lock lock(s.lock);                                                                                                 \
    Voice* v = s.Find(m_Handle);                                                                                       \
    if (v == nullptr)                                                                                                  \
        return ERR_INVALID_HANDLE;
} // namespace FMOD
