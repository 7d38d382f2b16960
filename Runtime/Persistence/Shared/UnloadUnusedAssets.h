#pragma once
#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class UnusedAssetMarker;

// One full mark-and-sweep over the loaded objects: every asset nothing
// references any more is deleted (it keeps its instance id and loads again
// from its file when dereferenced later). With includeScriptingObjects the
// managed state of scripts keeps objects alive too; while no scripting
// runtime can tell liveness, every object with a managed wrapper is kept.
// Afterwards the global list of after-unload steps runs.
void CollectUnusedAssets(bool includeScriptingObjects);

// Marks the object of an id when it is a candidate of the running
// collection. Roots callbacks call it for everything their module keeps.
void MarkInstanceID(int32_t instanceID, UnusedAssetMarker& marker);

// The collection runs the unused-asset roots list of the global callbacks
// with its marker; entries mark what their module keeps alive.

// Instance ids the asset-bundle manager keeps loaded; installed by that
// manager. Each id is marked through the marker; without it none is.
class MarkAssetBundleObjectsInterface
{
public:
    virtual void MarkAssetBundleObjects(UnusedAssetMarker&) = 0;

protected:
    ~MarkAssetBundleObjectsInterface() = default;
};

class NullMarkAssetBundleObjectsInterface final : public MarkAssetBundleObjectsInterface
{
public:
    void MarkAssetBundleObjects(UnusedAssetMarker&) override {}
};

Seam<MarkAssetBundleObjectsInterface>& MarkAssetBundleObjectsSeam();

// Marks every object that managed code can still reach; installed by the
// scripting runtime while it runs. While none is installed, every object
// with a managed wrapper is kept.
class MarkScriptReachableObjectsInterface
{
public:
    virtual void MarkScriptReachableObjects(UnusedAssetMarker& marker) = 0;

protected:
    ~MarkScriptReachableObjectsInterface() = default;
};

class NullMarkScriptReachableObjectsInterface final : public MarkScriptReachableObjectsInterface
{
public:
    void MarkScriptReachableObjects(UnusedAssetMarker&) override {}
};

Seam<MarkScriptReachableObjectsInterface>& MarkScriptReachableObjectsSeam();
