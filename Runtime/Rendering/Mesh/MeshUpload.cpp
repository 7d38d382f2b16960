#include "Runtime/Rendering/Mesh/Mesh.h"

// STAND-IN: no graphics device interface yet; nothing is uploaded and the change flags stay set.
void Mesh::UploadMeshData() {}

void Mesh::DeleteSkinBuffers()
{
    for (GfxBuffer*& buffer : m_SkinBuffers)
        buffer = nullptr;
}
