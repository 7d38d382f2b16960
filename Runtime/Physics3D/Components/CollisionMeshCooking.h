#pragma once

// Collision meshes of a Mesh: extraction of its positions and triangles, the
// memory stream cooking writes into and reads back from, and the kit meshes
// cooked from it (for a mesh's shared cache or a mesh collider's own scale).

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Physics3D/PhysicsKit.h"

class Mesh;

// Cooking's output stream and the mesh creation's input: over a caller's
// buffer (not owned) or an own buffer grown in steps of at least 4096 bytes.
class CookingMemoryStream final : public PxOutputStream, public PxInputData
{
public:
    CookingMemoryStream(uint8_t* buffer, uint32_t size);
    CookingMemoryStream(uint32_t capacity, MemoryLabel label);
    ~CookingMemoryStream() override;
    CookingMemoryStream(const CookingMemoryStream&) = delete;
    CookingMemoryStream& operator=(const CookingMemoryStream&) = delete;

    uint32_t write(const void* source, uint32_t count) override;
    uint32_t read(void* destination, uint32_t count) override;
    uint32_t getLength() const override { return m_Written; }
    void seek(uint32_t offset) override { m_ReadAt = offset < m_Written ? offset : m_Written; }
    uint32_t tell() const override { return m_ReadAt; }

    const uint8_t* GetData() const { return m_Buffer; }
    uint32_t GetWrittenSize() const { return m_Written; }
    uint32_t GetCapacity() const { return m_Capacity; }
    // Over a caller's buffer: the first size bytes hold data to read.
    void MarkWritten(uint32_t size) { m_Written = size < m_Capacity ? size : m_Capacity; }

private:
    bool m_OwnsBuffer;
    MemoryLabel m_Label;
    uint32_t m_ReadAt = 0;
    uint32_t m_Written = 0;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};

// The positions, 16-bit triangle list and weld remap of a mesh; false (with
// the error and the mesh's context) when it has none or they cannot be used.
bool ExtractCollisionData(Mesh& mesh, DynamicArray<Vector3f>& vertices, DynamicArray<uint16_t>& indices,
                          DynamicArray<uint16_t>& remap);
// Extracts, transforms by the matrix when scaleKind is not 0, and cooks.
bool CookCollisionMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int scaleKind,
                       PxOutputStream& stream);
// A new kit convex or triangle mesh (the caller releases it), or null.
void* CreatePhysXMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int scaleKind, float skinWidth);
// The cooked bytes, untransformed; emptied when cooking fails.
void CookCollisionMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool platformFlag, DynamicArray<uint8_t>& out);

// ", Mesh asset path \"\" Mesh name \"<name>\"" after the hierarchy path of
// the object the mesh was made for (when there is one).
String MeshErrorContext(const Mesh* mesh);
String MeshAssetPathText(const Mesh* mesh);
const char* PrimitiveTypeName(int topology);

// Transform scale-kind bits.
constexpr int kScaleKindUniform = 1;
constexpr int kScaleKindNonUniform = 2;
constexpr int kScaleKindOddNegative = 4;
