#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Serialize/TypeTree.h"

// Builds type trees by hand: the "old layouts" that stored data was written
// with, for files read through the type-tree-guided reader. Nodes get the
// sizes, indices and flags the build transfer would give them: a node's size
// is the sum of its children's, -1 for arrays and anything variable, a child
// that aligns after itself carries 0x4000 and its parents 0x8000.
//
//     TypeTreeBuilder b("MyClass");              // root "Base" of type "MyClass"
//     b.Field("m_Count", "int", 4).String("m_Name").End();
class TypeTreeBuilder
{
public:
    explicit TypeTreeBuilder(const char* rootType, const char* rootName = "Base");

    // A leaf of a fixed size under the current node.
    TypeTreeBuilder& Field(const char* name, const char* type, int32_t byteSize, uint32_t metaFlags = 0);
    // A composite node; its children follow until End.
    TypeTreeBuilder& Begin(const char* name, const char* type, uint32_t metaFlags = 0);
    // A container node holding "Array" (marked as an array) with its "size";
    // the element follows as the next child (named "data") and End closes
    // both the "Array" node and the container.
    TypeTreeBuilder& BeginArray(const char* name, const char* type = "vector", uint32_t metaFlags = 0);
    TypeTreeBuilder& End();
    // Marks the last child of the current node to align after itself.
    TypeTreeBuilder& Align();
    // The current node's version.
    TypeTreeBuilder& Version(int16_t version);

    // "string": an "Array" of "char", aligned after.
    TypeTreeBuilder& String(const char* name);
    // "PPtr<className>" with m_FileID "int" and m_PathID "SInt64".
    TypeTreeBuilder& PPtr(const char* name, const char* className);
    // An array of fixed-size elements.
    TypeTreeBuilder& Array(const char* name, const char* elementType, int32_t elementSize, const char* type = "vector");

    // Closes every open node and returns the tree.
    const TypeTree& Finish();
    TypeTree& Tree() { return m_Tree; }

private:
    struct Open
    {
        int32_t node;
        bool closesArray; // the container of an array also closes its "Array"
    };
    int32_t AddNode(const char* name, const char* type, int32_t byteSize, uint32_t metaFlags);
    void Close();

    TypeTree m_Tree;
    std::vector<Open> m_Open;
    int32_t m_NextIndex = 0;
    int32_t m_LastClosed = -1;
};
