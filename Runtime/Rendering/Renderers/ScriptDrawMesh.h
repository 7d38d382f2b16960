#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class Camera;
class Material;
class Mesh;
class MeshIntermediateRenderer;
class PropertyValueSheet;

// The draw-mesh record of the script's Graphics.DrawMesh, as the managed side lays it out.
struct ScriptDrawMeshMatrixRecord
{
    int32_t layer;
    int32_t subMeshIndex;
    // Column-major, as Matrix4x4f stores it (the managed matrix has no padding).
    float matrix[16];
    int32_t castShadows;
    int32_t receiveShadows;
    // Instance id of the probe anchor transform, 0 for none.
    int32_t probeAnchor;
    int32_t useLightProbes;
};
static_assert(sizeof(ScriptDrawMeshMatrixRecord) == 88, "six ints and a matrix, unpadded");

// SorviEngine.Graphics::Internal_DrawMeshMatrix: draws one submesh of the
// mesh for one frame, in the camera's view only or (null camera) in every
// camera's, through a mesh intermediate renderer. A probe anchor switches
// on blended reflection probes from that transform; use-light-probes
// switches on light probes; the properties (optional) are copied. Returns
// the renderer, null when none was made.
MeshIntermediateRenderer* Internal_DrawMeshMatrix(const ScriptDrawMeshMatrixRecord& record,
                                                  const PropertyValueSheet* properties, Material* material, Mesh* mesh,
                                                  Camera* camera);
