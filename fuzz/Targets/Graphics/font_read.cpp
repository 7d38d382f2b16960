// The stored form of a Font read into one font, by the first input byte's
// low bits: 0 the binary layout, 1 byte-swapped, 2 or 3 through the type tree
// of the current layout (older layouts take the same type-tree path); then
// its load-time set-up (grid-font conversion, character lookup, the faces of
// an embedded font file) runs and what was read is written back.

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/BlockCacheReader.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/FontFaces.h"

namespace
{
Font* TheFont()
{
    static Font* s_Font = []
    {
        StartTextModule();
        return static_cast<Font*>(ProduceObjectOfClass<Font>(kMemBaseObject, kCreateObjectDefault));
    }();
    return s_Font;
}

const TypeTree& CurrentTree()
{
    static TypeTree* s_Tree = []
    {
        TypeTree* tree = new TypeTree(kMemTempAlloc);
        TypeTreeBuildTransfer builder(*tree, 0);
        TheFont()->TransferTypeTreeBuild(builder);
        return tree;
    }();
    return *s_Tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Font* font = TheFont();
    font->Reset();
    const uint8_t mode = data[0] & 3;
    if (mode == 0)
    {
        BinaryReadTransfer reader(data + 1, size - 1, 0, kMemBaseObject);
        font->TransferBinaryRead(reader);
    }
    else if (mode == 1)
    {
        SwappedBinaryReadTransfer reader(data + 1, size - 1, 0, kMemBaseObject);
        font->TransferBinaryReadSwapped(reader);
    }
    else
    {
        BlockArrayCacheReader cache(data + 1, size - 1);
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(CurrentTree().Root(), 0, size - 1, 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, size - 1);
        font->TransferTypeTreeRead(reader);
    }
    font->OnCreatedOrLoaded(kAwakeModeLoaded);
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0);
        font->TransferBinaryWrite(writer);
    }
    return 0;
}
