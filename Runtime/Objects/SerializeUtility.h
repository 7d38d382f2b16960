#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Object;
class TypeTree;

// Describes the object's serialized layout: the tree is reset to a fresh one
// and filled by the object's type-tree build transfer.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);
// Empties the array and writes the object into it through the binary writer.
void WriteObjectToBuffer(DynamicArray<uint8_t>& buffer, Object& object, uint32_t flags);
// Reads the object back from the array through the binary reader, allocating
// under the object's own label; false (with a message) when the data ran out.
bool ReadObjectFromBuffer(Object& object, const DynamicArray<uint8_t>& buffer, uint32_t flags);
// Copies one object's serialized state onto another of the same class, keeping
// the destination's references to its game object.
void CopySerialized(Object& source, Object& destination);
