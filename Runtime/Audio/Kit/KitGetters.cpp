// The kit's plain getters, made from their list.
#include "Runtime/Audio/Kit/KitGraph.h"

namespace FMOD
{
#define KIT_REACH_BEFORE_Own
#define KIT_REACH_AFTER_Own
#define KIT_REACH_BEFORE_Locked
// Taken after the null check, so a call with a null out returns without waiting for the mixer or
// another holder of the lock.
#define KIT_REACH_AFTER_Locked Lock lock(m_Impl->system->lock)
#define KIT_REACH_BEFORE_OutputLocked
#define KIT_REACH_AFTER_OutputLocked Lock lock(m_Output->m_Impl->system->lock)
// Goes before the null check, so a stale handle is reported ahead of a null out. It also declares
// s, lock and v, which a value expression may use.
#define KIT_REACH_BEFORE_Voice KIT_VOICE()
#define KIT_REACH_AFTER_Voice

// Defines one getter per list entry. The reach name is pasted onto the two prefixes to choose what
// runs before and after the null check; a lock declared there lasts until return, so it covers the
// read of value.
#define KIT_GETTER(Class, method, Type, reach, value)                                                                  \
    RESULT Class::method(Type* out)                                                                                    \
    {                                                                                                                  \
        KIT_REACH_BEFORE_##reach;                                                                                      \
        if (out == nullptr)                                                                                            \
            return ERR_INVALID_PARAM;                                                                                  \
        KIT_REACH_AFTER_##reach;                                                                                       \
        *out = value;                                                                                                  \
        return OK;                                                                                                     \
    }
#include "Runtime/Audio/Kit/KitGetters.def"
#undef KIT_GETTER
} // namespace FMOD
