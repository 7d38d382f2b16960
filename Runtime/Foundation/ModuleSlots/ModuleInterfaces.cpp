/*
 * Gives each module topic one seam holding the installed object's pointer, plus the free functions
 * that reach it. A module's object goes in through the topic's setter, and callers on any thread
 * get the same pointer back from the getter, or null while nothing is installed. Transport has
 * only the setting half, and the reserved interface has no seam at all. The colour space query
 * instead calls through its seam and returns a plain int.
 */
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

#include <atomic>

// One optional seam per interface: its pointer is stored with release and
// loaded with acquire, which costs nothing extra on x86 and makes the
// installed object visible to readers on other threads. The typed form
// serves an object type that differs from its topic's name.
#define SORVI_MODULE_INTERFACE_TYPED_SLOT(Topic, Type)                                                                 \
    SORVI_DEFINE_MODULE_INTERFACE_SEAM(Topic##Seam, Type, Foundation, kOptional)                                       \
    Type* Get##Topic##Interface()                                                                                      \
    {                                                                                                                  \
        return Topic##Seam().Installed();                                                                              \
    }                                                                                                                  \
    void Set##Topic##Interface(Type* object)                                                                           \
    {                                                                                                                  \
        Topic##Seam().Install(object);                                                                                 \
    }
// Covers topics whose class is the topic's name plus Interface: Wind yields WindSeam,
// GetWindInterface and SetWindInterface over WindInterface.
#define SORVI_MODULE_INTERFACE_SLOT(Topic) SORVI_MODULE_INTERFACE_TYPED_SLOT(Topic, Topic##Interface)

// Each name must match the header's declarations, or callers of the declared functions fail to
// link.
SORVI_MODULE_INTERFACE_SLOT(Animation)
SORVI_MODULE_INTERFACE_SLOT(AnimationSync)
SORVI_MODULE_INTERFACE_SLOT(Audio)
SORVI_MODULE_INTERFACE_SLOT(Cloth)
SORVI_MODULE_INTERFACE_SLOT(Cluster)
SORVI_MODULE_INTERFACE_SLOT(RealtimeGI)
SORVI_MODULE_INTERFACE_SLOT(IMGUI)
SORVI_MODULE_INTERFACE_SLOT(ParticleSystem)
SORVI_MODULE_INTERFACE_SLOT(Physics)
SORVI_MODULE_INTERFACE_SLOT(Physics2D)
SORVI_MODULE_INTERFACE_SLOT(Raycast)
SORVI_MODULE_INTERFACE_SLOT(Terrain)
SORVI_MODULE_INTERFACE_SLOT(TerrainPhysics)
SORVI_MODULE_INTERFACE_SLOT(Wind)
SORVI_MODULE_INTERFACE_SLOT(TextRendering)
SORVI_MODULE_INTERFACE_TYPED_SLOT(OcclusionCulling, OcclusionCullingBackend)
SORVI_MODULE_INTERFACE_SLOT(VRDevice)
SORVI_MODULE_INTERFACE_SLOT(Vehicles)
SORVI_MODULE_INTERFACE_SLOT(Video)

#undef SORVI_MODULE_INTERFACE_SLOT
#undef SORVI_MODULE_INTERFACE_TYPED_SLOT

SORVI_DEFINE_MODULE_INTERFACE_SEAM(TransportSeam, TransportInterface, Foundation, kOptional)

void SetTransportInterface(TransportInterface* object)
{
    // Written out by hand because the slot macro would also define a getter, which the header does
    // not declare for this topic.
    TransportSeam().Install(object);
}

ReservedModuleInterface* GetReservedModuleInterface()
{
    // Callers that test for null therefore always take their skip path.
    return nullptr;
}

// The null object named here answers until a query is installed, so the call below needs no null
// check.
SORVI_DEFINE_SEAM(ActiveColorSpaceSeam, ActiveColorSpaceInterface, NullActiveColorSpaceInterface, Foundation, kRequired)

int GetActiveColorSpace()
{
    // Compare the result with 1 to detect linear: the -1 for absent settings is also non-zero.
    return ActiveColorSpaceSeam()->GetActiveColorSpace();
}
