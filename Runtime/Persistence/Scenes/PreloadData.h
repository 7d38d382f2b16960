#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TagManager.h" // TransferVector

class TypeRegistry;

// The list of assets a scene needs, stored at local id 1 of its shared-assets
// file (the global managers' assets file holds one too), with the names of
// the asset bundles they come from.
class PreloadData : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 150;
    static void RegisterClass(TypeRegistry& registry);

    PreloadData(MemoryLabel label, ObjectCreationMode mode);

    // Appends the instance ids of the listed assets to the caller's array.
    void GetAssets(DynamicArray<int32_t>& out) const;

    DynamicArray<PPtr<Object>> m_Assets{kMemDynamicArray};
    TransferVector<String> m_Dependencies;
};

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    // The bundle names hold no references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_Dependencies, "m_Dependencies");
}
