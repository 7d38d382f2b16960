/*
 * Keeps the interface pointers of the engine's optional modules in file-local atomics and
 * generates the functions that publish and fetch them. A setter's release store pairs with the
 * getter's acquire load, so a thread that fetches an object also sees everything written to it
 * before it was installed. The slots own nothing: replacing or clearing one neither destroys the
 * old object nor waits for threads that already fetched it, so an object must outlive those uses.
 * The active colour space takes another route, a seam whose current object answers the query.
 */
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"

#include <atomic>

// One pointer-sized slot per interface. Release on store and acquire on load
// cost nothing extra on x86 and make the installed object visible to readers
// on other threads.
// A slot whose object type differs from the name of its accessors.
#define SORVI_MODULE_INTERFACE_TYPED_SLOT(Name, Type)                                                                  \
    namespace                                                                                                          \
    {                                                                                                                  \
    std::atomic<Type*> s_##Name{nullptr};                                                                              \
    }                                                                                                                  \
    Type* Get##Name()                                                                                                  \
    {                                                                                                                  \
        return s_##Name.load(std::memory_order_acquire);                                                               \
    }                                                                                                                  \
    void Set##Name(Type* object)                                                                                       \
    {                                                                                                                  \
        s_##Name.store(object, std::memory_order_release);                                                             \
    }
// The usual case, where the class and the accessors share one name.
#define SORVI_MODULE_INTERFACE_SLOT(Name) SORVI_MODULE_INTERFACE_TYPED_SLOT(Name, Name)

// Expands to s_AnimationInterface, GetAnimationInterface and SetAnimationInterface. The null
// initialiser is a constant expression, so a getter called during static initialisation reads null
// rather than an unconstructed slot.
SORVI_MODULE_INTERFACE_SLOT(AnimationInterface)
SORVI_MODULE_INTERFACE_SLOT(AnimationSyncInterface)
SORVI_MODULE_INTERFACE_SLOT(AudioInterface)
SORVI_MODULE_INTERFACE_SLOT(ClothInterface)
SORVI_MODULE_INTERFACE_SLOT(ClusterInterface)
SORVI_MODULE_INTERFACE_SLOT(RealtimeGIInterface)
SORVI_MODULE_INTERFACE_SLOT(IMGUIInterface)
SORVI_MODULE_INTERFACE_SLOT(ParticleSystemInterface)
SORVI_MODULE_INTERFACE_SLOT(PhysicsInterface)
SORVI_MODULE_INTERFACE_SLOT(Physics2DInterface)
SORVI_MODULE_INTERFACE_SLOT(RaycastInterface)
SORVI_MODULE_INTERFACE_SLOT(TerrainInterface)
SORVI_MODULE_INTERFACE_SLOT(WindInterface)
SORVI_MODULE_INTERFACE_SLOT(TextRenderingInterface)
SORVI_MODULE_INTERFACE_TYPED_SLOT(OcclusionCullingInterface, OcclusionCullingBackend)
SORVI_MODULE_INTERFACE_SLOT(VRDeviceInterface)
SORVI_MODULE_INTERFACE_SLOT(VehiclesInterface)
SORVI_MODULE_INTERFACE_SLOT(VideoInterface)

#undef SORVI_MODULE_INTERFACE_SLOT

namespace
{
// Written out by hand because the macro would also generate a getter, which the header does not
// declare.
std::atomic<TransportInterface*> s_TransportInterface{nullptr};
} // namespace

void SetTransportInterface(TransportInterface* object)
{
    s_TransportInterface.store(object, std::memory_order_release);
}

ReservedModuleInterface* GetReservedModuleInterface()
{
    // There is no slot behind this getter, so callers take their null path.
    return nullptr;
}

SORVI_DEFINE_SEAM(ActiveColorSpaceSeam, ActiveColorSpaceInterface, NullActiveColorSpaceInterface, Foundation, kRequired)

int GetActiveColorSpace()
{
    // The seam is asked again on each call and nothing is cached here, so a newly installed object
    // answers from the next call on.
    return ActiveColorSpaceSeam()->GetActiveColorSpace();
}
