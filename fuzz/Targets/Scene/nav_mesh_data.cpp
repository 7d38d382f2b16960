// The stored NavMeshData read into one asset: the first input byte picks the
// form (plain binary, byte-swapped binary, guided by the class's own tree,
// guided by that tree with every version lowered to 1, which runs the
// first layout's upgrade, and the guided forms flagged as the other byte
// order, which convert the tile blobs); the asset is then written back. Each
// input reads into a fresh asset.

#include "Runtime/Navigation/Data/NavMeshData.h"
#include "fuzz/ObjectStoredForms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    NavMeshData* asset = NewFuzzedObject<NavMeshData>();
    const uint8_t form = data[0] & 7;
    // 2..7 are guided: odd ones by the first layout, 4 and above flagged as the other byte order.
    const StoredObjectForm kind = form == 0         ? StoredObjectForm::kBinary
                                  : form == 1       ? StoredObjectForm::kSwappedBinary
                                  : (form & 1) != 0 ? StoredObjectForm::kGuidedFirstLayout
                                                    : StoredObjectForm::kGuided;
    ReadStoredObject(*asset, kind, data + 1, size - 1, form >= 4 ? kTransferOptionSwapEndian : 0u);
    WriteStoredObject(*asset);
    DestroyObjectInstance(asset);
    return 0;
}
