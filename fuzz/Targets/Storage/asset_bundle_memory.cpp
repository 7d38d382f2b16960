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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AssetBundleStreamLoadOperation* operation =
        NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String("Memory"));
    // As LoadFromMemory: converted on this thread, read in place.
    if (operation->FeedBorrowed(data, size))
        operation->FinishDecompression();
    const String folder = operation->GetDataFolderPath();
    // The bundle object needs the engine's classes, which this runtime does
    // not register: only the archive side runs, up to the opened storage.
    operation->Release();
    operation->Release();
    if (!folder.Empty() && IsFileOrDirectoryCreated(folder))
        __builtin_trap();
    if (GetArchiveRedirectHandler().GetArchives() != nullptr)
        __builtin_trap();
    return 0;
}
