#pragma once

#include "Runtime/Foundation/Strings/String.h"

class AssetBundle;

// Unloads a bundle: its serialized files are closed (their loaded objects
// destroyed when unloadAllLoadedObjects is set, otherwise kept but no longer
// tied to the files), the bundle object is destroyed, the archive unmounted
// and released, and the backing data handed back to the cache or, when it is
// a temporary file the engine made for the bundle, deleted.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);

// Destroys every object currently loaded from the serialized file and
// forgets the file's identities.
void UnloadAllObjectsOfFile(const String& path);
