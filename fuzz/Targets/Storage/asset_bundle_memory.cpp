// Arbitrary bytes loaded as an asset bundle from memory: the stream
// conversion into a memory folder, the node checks and the opening of the
// converted archive, then the bundle made from it when its files load. The
// memory folder goes with the load: nothing stays mounted or on "mem:/".

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Persistence/Archive/ArchiveRedirectHandler.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process's registry, made once as the player's start-up makes it.
    static const bool s_Registry = (CreateSerializedFileRegistry(), true);
    (void)s_Registry;
    AssetBundleStreamLoadOperation* operation =
        NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String("Memory"));
    // As LoadFromMemory: converted on this thread, read in place.
    if (operation->FeedBorrowed(data, size))
        operation->FinishDecompression();
    const String folder = operation->GetDataFolderPath();
    // Only the archive side runs here, up to the opened storage; the bundle
    // object and its assets are asset_bundle_objects' part.
    operation->Release();
    operation->Release();
    if (!folder.Empty() && IsFileOrDirectoryCreated(folder))
        __builtin_trap();
    if (GetArchiveRedirectHandler().GetArchives() != nullptr)
        __builtin_trap();
    return 0;
}
