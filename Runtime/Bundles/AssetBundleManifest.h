#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The names, variants, hashes and dependencies of the asset bundles of one build. Registered as "AssetBundleManifest",
// 290.
class AssetBundleManifest : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(AssetBundleManifest, NamedObject)

    AssetBundleManifest(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
