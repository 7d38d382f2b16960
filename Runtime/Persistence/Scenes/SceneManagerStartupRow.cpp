#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"

namespace
{
// The scene manager (label SceneManager) is built by its deferred start-up
// row and destroyed by the destroy pass.
[[maybe_unused]] const int s_Row =
    (RegisterDeferredStaticFunction([](void*) { CreateSceneManager(); }, [](void*) { DestroySceneManager(); },
                                    kDeferredOrderNormal, nullptr),
     0);
} // namespace
