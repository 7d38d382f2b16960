#pragma once

// The trail ribbons of particle systems whose trail module is on, built by
// jobs of their own into a chunk apart from the particle geometry.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

class MinMaxCurve;
class MinMaxGradient;
class ParticleBuffer;
class TrailStore;
struct ParticleSystemModules;

// The trail vertex: world position, colour, texture coordinate.
struct ParticleTrailVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(ParticleTrailVertex) == 24, "the trail vertex is 24 bytes");

// One renderer's trail job.
struct alignas(16) ParticleTrailJobData
{
    ParticleBuffer* particleBuffer = nullptr;
    const ParticleSystemModules* modules = nullptr;
    Matrix4x4f toView;
    Matrix4x4f cameraToWorld;
    Matrix4x4f localToWorld;
    Vector3f emitterScale{1, 1, 1};
    uint8_t sizeAffectsWidth = 0;
    uint8_t inheritParticleColor = 0;
    uint8_t meshMode = 0;
    uint8_t worldSpaceTrails = 0;
};

// What one particle's strip reads besides its points.
struct ParticleTrailValues
{
    float width = 1.0f;
    ColorRGBA32 color{255, 255, 255, 255};
    float r1 = 0.0f, r3 = 0.0f;
    int32_t textureMode = 0;
    const MinMaxCurve* widthOverTrail = nullptr;
    const MinMaxGradient* colorOverTrail = nullptr;
};

// The reading side of the trail store: a particle's point count and its
// k-th point counted from the newest.
int TrailPointCount(const TrailStore& store, size_t particle);
Vector3f TrailPointFromNewest(const TrailStore& store, size_t particle, int k);
// 2 (points + 2) over the particles with points; 0 without trails.
uint32_t CountParticleTrailVertices(const ParticleBuffer& buffer);
// One particle's strip through count points (at least 2): 2 count + 2
// vertices; answers the position after the last.
ParticleTrailVertex* GenerateParticleTrail(ParticleTrailVertex* out, const Matrix4x4f& toView,
                                           const Matrix4x4f& cameraToWorld, const Vector3f* positions, int count,
                                           const ParticleTrailValues& values);
void ParticleTrailJob(void* jobData, GeometryJobDescriptor* entry);
