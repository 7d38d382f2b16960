/*
 * Turns one scripted mesh draw into an intermediate renderer: it rebuilds the matrix, creates the
 * renderer, then adjusts its probe flags and properties. The adjustments need the created
 * renderer, so a failed creation returns before them.
 */
#include "Runtime/Rendering/Renderers/ScriptDrawMesh.h"

#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

MeshIntermediateRenderer* Internal_DrawMeshMatrix(const ScriptDrawMeshMatrixRecord& record,
                                                  const PropertyValueSheet* properties, Material* material, Mesh* mesh,
                                                  Camera* camera)
{
    Matrix4x4f matrix;
    // Element 12 of the record, the x translation, lands in row 0, column 3.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            matrix.Get(row, column) = record.matrix[column * 4 + row];
    const int32_t materialID = material != nullptr ? material->GetInstanceID() : 0;
    MeshIntermediateRenderer* renderer =
        CreateMeshIntermediateRenderer(matrix, mesh, materialID, record.layer, record.castShadows,
                                       record.receiveShadows != 0, record.subMeshIndex, camera);
    if (renderer == nullptr)
        return nullptr;
    RendererNodeData& data = renderer->GetNodeData();
    if (record.probeAnchor != 0)
    {
        data.flags |= RendererFlags::kReflectionProbeMask;
        renderer->SetProbeAnchor(PPtr<Transform>::FromInstanceID(record.probeAnchor));
    }
    // The field is cleared before 1 is written; or-ing alone would turn an earlier 2 into 3.
    if (record.useLightProbes != 0)
        data.flags = (data.flags & ~RendererFlags::kLightProbeMask) | (1u << RendererFlags::kLightProbeShift);
    if (properties != nullptr)
        renderer->SetCustomProperties(*properties);
    return renderer;
}
