#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"

class Camera;
class Material;
class Shader;
struct CullResults;
struct RenderPassContext;

// Whether an object of the opaque list gets a motion vector draw: never in
// camera-only mode (0); with its own last-position data always; otherwise
// when its shader has its own motion pass, its world matrix moved by more
// than 1e-5 in some element, or its mode is forced no motion (2).
bool NeedsMotionVectorDraw(int motionMode, bool hasLastPositionData, bool shaderHasMotionPass, const Matrix4x4f& world,
                           const Matrix4x4f& previousWorld);

// The motion vector setting is on, its shader resolves and is supported and
// the device renders format 13.
bool MotionVectorsSupported();
// Whether any enabled camera in the registry asks for the motion-vector
// texture (depth texture mode bit 2).
bool AnyCameraNeedsMotionVectors();
// The material of the motion vector shader when its active subshader has
// more than 2 passes; made once and kept.
Material* GetMotionVectorMaterial();
// The camera's non-jittered projection in the device's convention times its
// world-to-camera matrix.
Matrix4x4f GetNonJitteredViewProjection(const Camera& camera);

// The camera's motion vector texture ("_CameraMotionVectorsTexture"): the
// camera's own motion from the depth buffer, then the moving objects.
void RenderMotionVectors(RenderPassContext& context, CullResults& cullResults);

// Moves the renderer updater's stamp on when an enabled, active camera asks
// for the motion vector texture (depth texture mode bit 4); the frame-time
// step calls it once a frame.
void AdvanceMotionVectorFrame();
void InstallMotionVectorFrameStep();
