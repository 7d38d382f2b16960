#pragma once

// Reading one object's stored data in each of the forms the player meets:
// plain binary, byte-swapped binary, and guided by the class's own type tree
// (as written now, or with every version lowered to 1, which runs the first
// layout's upgrades). Writing it back exercises the write path on whatever
// the read left.

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

enum class StoredObjectForm
{
    kBinary,
    kSwappedBinary,
    kGuided,
    kGuidedFirstLayout,
};

template <class T> T* NewFuzzedObject()
{
    return static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, kCreateObjectDefault));
}

// The class's own tree, built once from a fresh object.
template <class T> const TypeTree& OwnTypeTree(bool firstLayout)
{
    static TypeTree s_Trees[2] = {TypeTree(kMemSerialization), TypeTree(kMemSerialization)};
    static const bool s_Built = []
    {
        for (TypeTree& tree : s_Trees)
        {
            TypeTreeBuildTransfer builder(tree, 0);
            T* fresh = NewFuzzedObject<T>();
            fresh->TransferTypeTreeBuild(builder);
            DestroyObjectInstance(fresh);
        }
        for (size_t i = 0; i < s_Trees[1].GetNodeCount(); ++i)
            s_Trees[1].GetNode(int32_t(i)).version = 1;
        return true;
    }();
    (void)s_Built;
    return s_Trees[firstLayout ? 1 : 0];
}

// guidedOptions are the guided reader's transfer options (the byte-order flag).
template <class T>
void ReadStoredObject(T& object, StoredObjectForm form, const uint8_t* body, size_t length, uint32_t guidedOptions = 0)
{
    if (form == StoredObjectForm::kBinary)
    {
        BinaryReadTransfer reader(body, length, 0, kMemBaseObject);
        object.TransferBinaryRead(reader);
        return;
    }
    if (form == StoredObjectForm::kSwappedBinary)
    {
        SwappedBinaryReadTransfer reader(body, length, 0, kMemBaseObject);
        object.TransferBinaryReadSwapped(reader);
        return;
    }
    const TypeTree& tree = OwnTypeTree<T>(form == StoredObjectForm::kGuidedFirstLayout);
    BlockArrayCacheReader cache(body, length);
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(tree.Root(), 0, length, guidedOptions, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, length);
    object.TransferTypeTreeRead(reader);
}

template <class T> void WriteStoredObject(T& object)
{
    DynamicArray<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(written, 0);
    object.TransferBinaryWrite(writer);
}
