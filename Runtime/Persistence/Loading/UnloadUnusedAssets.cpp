/*
 * Holds one process-wide mark function, replaced by each registration, and one list of root
 * callbacks that is built on first use and handed out by reference, so callers edit the shared
 * list itself.
 */
#include "Runtime/Persistence/Loading/UnloadUnusedAssets.h"

class UnusedAssetMarker
{
};

namespace
{
MarkAssetBundleObjectsFunction s_MarkAssetBundleObjects = nullptr;
}

void SetMarkAssetBundleObjectsFunction(MarkAssetBundleObjectsFunction function)
{
    s_MarkAssetBundleObjects = function;
}

UnusedAssetRootsCallbackList& GetUnusedAssetRootsCallbacks()
{
    static UnusedAssetRootsCallbackList callbacks;
    return callbacks;
}

void MarkInstanceID(int32_t instanceID, UnusedAssetMarker& marker)
{
    (void)instanceID;
    (void)marker;
}

void CollectUnusedAssets(bool includeScriptingObjects)
{
    (void)includeScriptingObjects;
}
