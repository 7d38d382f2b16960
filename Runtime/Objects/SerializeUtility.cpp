/*
 * Turns an object into a type tree or a byte array and back by running its own transfer methods
 * with different transfer types. CopySerialized joins the pieces: it checks that both layouts
 * agree, writes the source to a temporary buffer, reads that into the destination and then wakes
 * the destination.
 */
#include "Runtime/Objects/SerializeUtility.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    TypeTree fresh(kMemTypeTree);
    // The tree's old contents move into the local and go away with it on return, so nothing from
    // an earlier build remains.
    tree.Swap(fresh);
    const TypeDescriptor* type = object.GetType();
    // A negative size would turn into a huge value when cast to size_t, so it becomes 0.
    const size_t size = type->size > 0 ? static_cast<size_t>(type->size) : 0;
    TypeTreeBuildTransfer transfer(tree, flags, &object, size);
    object.TransferTypeTreeBuild(transfer);
}

void WriteObjectToBuffer(DynamicArray<uint8_t>& buffer, Object& object, uint32_t flags)
{
    // The size check at the end compares the whole array with the bytes written, so it must start
    // out empty.
    buffer.Clear();
    MemoryCacheWriter cache(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.GetCachedWriter().Init(cache);
    object.TransferBinaryWrite(transfer);
    const size_t written = transfer.GetPosition();
    if (!transfer.Complete() || buffer.Size() != written)
        ErrorString("Error while writing serialized data.");
}

bool ReadObjectFromBuffer(Object& object, const DynamicArray<uint8_t>& buffer, uint32_t flags)
{
    // The whole array as one block of a source named "none".
    BlockArrayCacheReader cache(buffer.Data(), buffer.Size());
    BinaryReadTransfer transfer(flags, object.GetMemoryLabel());
    transfer.GetCachedReader().InitRead(cache, 0, buffer.Size());
    object.TransferBinaryRead(transfer);
    // By now the object has taken in whatever was read; a false result does not restore its
    // earlier state.
    const uint64_t end = transfer.GetCachedReader().End();
    if (end > buffer.Size() || transfer.GetCachedReader().IsOutOfBounds())
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetType() != destination.GetType())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    // Two script-backed objects can share an engine type and still have different script fields,
    // so their generated layouts are compared as well.
    if (source.IsScriptBacked())
    {
        TypeTree a(kMemTypeTree);
        TypeTree b(kMemTypeTree);
        GenerateTypeTree(source, a, kTransferOptionSkipHierarchyReferences);
        GenerateTypeTree(destination, b, kTransferOptionSkipHierarchyReferences);
        if (!TypeTree::Equal(a.Root(), b.Root()))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    DynamicArray<uint8_t> buffer(kMemSerialization);
    // Writing and reading take the same flags, since the data must be read in the layout it was
    // written in.
    WriteObjectToBuffer(buffer, source, kTransferOptionSkipHierarchyReferences);
    ReadObjectFromBuffer(destination, buffer, kTransferOptionSkipHierarchyReferences);
    destination.CheckConsistency();
    // Runs last, so that the object wakes with the copied and checked values.
    destination.OnCreatedOrLoaded(kAwakeModeDefault);
}
