/*
 * Draws the sky behind a camera or around the origin, using two vertex buffers shared by all
 * skies: a cube for six-sided materials and a finely divided sphere for the rest. Both entry
 * points fetch the parsed shader, make sure the buffers exist, set up matrices and lighting
 * values, and hand over to DrawSkyPasses, which picks the shape and issues a draw per usable pass.
 * Device state they change is saved first and put back afterwards. A counter of running probe
 * captures decides whether the sun's colour reaches the sky shader. ReleaseSkyboxBuffers frees the
 * buffers, and the next draw builds them again.
 */
#include "Runtime/Rendering/Lighting/Skybox.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Skybox)

void Skybox::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{45, "Skybox"};
    info.facts.allowMultiple = true;
    RegisterObjectClass<Skybox>(registry, info);
}

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Resolve();
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material);
}

namespace
{
// Reflection-probe captures in progress; the sky then gets no sun colour.
int s_ProbeCaptures = 0;

// The vertex structs below are uploaded as raw bytes, so their members must follow this set:
// position, colour, then the texture coordinate.
constexpr uint32_t kSkyChannels =
    (1u << kShaderChannelPosition) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
constexpr uint32_t kWhite = 0xFFFFFFFFu;

struct CubeVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(CubeVertex) == 24);

// The texture coordinate has three floats because it carries a direction from the centre rather
// than a place on a flat image.
struct SphereVertex
{
    float position[3];
    uint32_t color;
    float uv[3];
};
static_assert(sizeof(SphereVertex) == 28);

// Filled by EnsureBuffers and emptied by ReleaseSkyboxBuffers. A null buffer means it has to be
// built before the next draw.
struct SkyBuffer
{
    GfxBuffer* buffer = nullptr;
    uint32_t vertexCount = 0;
};
SkyBuffer s_Cube, s_Sphere;

// The faces of the cube, each (A, B, C) and (A, C, D).
const float kCubeFaces[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};

// Produces 36 vertices without an index buffer. Face f fills vertices f * 6 to f * 6 + 5, and
// DrawSkyPasses relies on that to draw pass f, so the order of kCubeFaces is also the order of the
// six passes: +Z, -Z, +X, -X, +Y, -Y.
std::vector<CubeVertex> CubeVertices()
{
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const int kCorners[6] = {0, 1, 2, 0, 2, 3};
    std::vector<CubeVertex> vertices;
    for (const auto& face : kCubeFaces)
        for (int corner : kCorners)
        {
            CubeVertex v{};
            memcpy(v.position, face[corner], sizeof(v.position));
            v.color = kWhite;
            memcpy(v.uv, kUV[corner], sizeof(v.uv));
            vertices.push_back(v);
        }
    return vertices;
}

// Returns the midpoint pushed out onto the unit sphere: (1, 0, 0) and (0, 1, 0) average to (0.5,
// 0.5, 0), of length 0.707, and become (0.707, 0.707, 0). The points must not be opposite each
// other, since their average has length 0 and cannot be normalised.
Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    const Vector3f m(a.x / 2 + b.x / 2, a.y / 2 + b.y / 2, a.z / 2 + b.z / 2);
    const float length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    return Vector3f(m.x / length, m.y / length, m.z / length);
}

using Triangle = std::array<Vector3f, 3>;

// Turns each triangle into four by joining the midpoints of its edges. All four keep the winding
// of the source triangle, so they face the same way.
std::vector<Triangle> Subdivide(const std::vector<Triangle>& in)
{
    std::vector<Triangle> out;
    for (const Triangle& t : in)
    {
        const Vector3f m01 = Midpoint(t[0], t[1]), m02 = Midpoint(t[0], t[2]), m12 = Midpoint(t[1], t[2]);
        out.push_back({t[0], m01, m02});
        out.push_back({m01, t[1], m12});
        out.push_back({m12, m02, m01});
        out.push_back({t[2], m02, m12});
    }
    return out;
}

// Left squared because Refine only compares two distances, and the root would not change which is
// larger.
float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Splits the triangles near the horizon (no corner above the threshold) into three.
std::vector<Triangle> Refine(const std::vector<Triangle>& in, float threshold)
{
    std::vector<Triangle> out;
    for (const Triangle& t : in)
    {
        const float highest = std::max({std::fabs(t[0].y), std::fabs(t[1].y), std::fabs(t[2].y)});
        if (highest > threshold)
        {
            out.push_back(t);
            continue;
        }
        // X, Y and Z are relabelled so that X-Y is the edge with the smallest height difference,
        // the one running most nearly level. That edge stays whole, and the two edges meeting at Z
        // are split. The relabelling only rotates the corners, so the winding survives; ties fall
        // to the last branch.
        Vector3f X = t[1], Y = t[0], Z = t[2];
        const float xy = std::fabs(X.y - Y.y), xz = std::fabs(X.y - Z.y), zy = std::fabs(Z.y - Y.y);
        if (!(xy < xz && xy < zy))
        {
            if (xz < xy && xz < zy)
            {
                const Vector3f x = X, y = Y, z = Z;
                X = z;
                Y = x;
                Z = y;
            }
            else
            {
                const Vector3f x = X, y = Y, z = Z;
                X = y;
                Y = z;
                Z = x;
            }
        }
        const Vector3f mYZ = Midpoint(Y, Z), mXZ = Midpoint(X, Z);
        // Cuts off the tip at Z, leaving a four-sided piece with corners mXZ, mYZ, Y and X.
        out.push_back({Z, mYZ, mXZ});
        // The remaining piece is divided along its shorter diagonal, which avoids long thin
        // triangles. If mXZ to Y is the longer one, the cut runs from mYZ to X, otherwise from mXZ
        // to Y.
        if (SquaredDistance(mXZ, Y) > SquaredDistance(mYZ, X))
        {
            out.push_back({mYZ, Y, X});
            out.push_back({mXZ, mYZ, X});
        }
        else
        {
            out.push_back({mXZ, mYZ, Y});
            out.push_back({mXZ, Y, X});
        }
    }
    return out;
}

std::vector<Triangle> SkySphereTriangles()
{
    // Starts from an octahedron. Its edges span 90 degrees, so Midpoint never receives opposite
    // points.
    const Vector3f top(0, 1, 0), bottom(0, -1, 0), px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    std::vector<Triangle> triangles = {{top, nz, px},    {top, px, pz},    {top, pz, nx},    {top, nx, nz},
                                       {bottom, px, nz}, {bottom, pz, px}, {bottom, nx, pz}, {bottom, nz, nx}};
    // Three rounds of four turn the 8 faces into 8 × 64 = 512 triangles. The two refinements then
    // add detail towards the horizon only: the first splits triangles lying wholly within height
    // 0.5 of it, the second those within 0.25, including pieces made by the first.
    for (int i = 0; i < 3; ++i)
        triangles = Subdivide(triangles);
    triangles = Refine(triangles, 0.5f);
    triangles = Refine(triangles, 0.25f);
    return triangles;
}

GfxBuffer* CreateStaticBuffer(GfxDevice& device, const void* data, size_t size)
{
    GfxBufferDesc desc;
    desc.size = uint32_t(size);
    desc.target = 1;
    // The vertices are built in temporary arrays: the device takes a copy (a
    // recording device would otherwise read them after they are gone).
    return device.CreateBuffer(desc, data, 0);
}

bool EnsureBuffers(GfxDevice& device)
{
    // A buffer whose contents the device has lost is deleted here, and the null pointer makes the
    // code below rebuild it.
    for (SkyBuffer* sky : {&s_Cube, &s_Sphere})
        if (sky->buffer != nullptr && sky->buffer->IsContentsLost())
        {
            device.DeleteBuffer(sky->buffer);
            sky->buffer = nullptr;
        }
    if (s_Cube.buffer == nullptr)
    {
        const std::vector<CubeVertex> vertices = CubeVertices();
        s_Cube.buffer = CreateStaticBuffer(device, vertices.data(), vertices.size() * sizeof(CubeVertex));
        s_Cube.vertexCount = uint32_t(vertices.size());
    }
    if (s_Sphere.buffer == nullptr)
    {
        std::vector<SphereVertex> vertices;
        for (const Triangle& t : SkySphereTriangles())
            for (const Vector3f& p : t)
                vertices.push_back(SphereVertex{{p.x, p.y, p.z}, kWhite, {p.x, p.y, p.z}});
        s_Sphere.buffer = CreateStaticBuffer(device, vertices.data(), vertices.size() * sizeof(SphereVertex));
        s_Sphere.vertexCount = uint32_t(vertices.size());
    }
    // Both buffers are required even though one sky uses just one of them. If creation fails the
    // pointer stays null, so the next call tries again.
    return s_Cube.buffer != nullptr && s_Sphere.buffer != nullptr;
}

// The shared format of the sky's vertices: position, colour, and a texture
// coordinate of two (cube) or three (sphere) floats.
MeshVertexFormat* SkyFormat(int uvDimension)
{
    MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
    if (formats == nullptr)
        return nullptr;
    VertexChannelLayout layout = MeshVertexFormatManager::BuildChannelLayout(kSkyChannels);
    // The dimension must match the uv member of the vertex struct being drawn, 2 for CubeVertex
    // and 3 for SphereVertex, or the attribute would be read with the wrong width.
    layout.channels[kShaderChannelTexCoord0].dimension = uint8_t(uvDimension);
    return formats->GetVertexFormat(layout);
}

void DrawSkyRange(GfxDevice& device, const SkyBuffer& sky, MeshVertexFormat* format, uint32_t stride, uint32_t first,
                  uint32_t count, uint32_t channels)
{
    if (format == nullptr)
        return;
    // The stride has to be the size of the vertex struct the buffer was filled with, as the buffer
    // itself records only a vertex count.
    const VertexStreamSource stream{sky.buffer, stride};
    DrawBuffersRange range;
    range.topology = 0;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, format->GetVertexDeclaration(channels),
                       channels & format->availableChannels);
}

// A projection with its far plane at infinity, pulled in by epsilon.
void MakeInfiniteFar(Matrix4x4f& projection, float epsilon, float nearPlane)
{
    // These are the limits of a perspective depth row as the far plane goes to infinity, -1 and -2
    // × near, each shifted by epsilon. A point at distance d gets depth (1 - epsilon) - (2 -
    // epsilon) × near / d: exactly -1 at the near plane, approaching 1 - epsilon far away. The sky
    // therefore stays just inside the far limit instead of being clipped by it.
    projection.Get(2, 2) = float(double(epsilon) - 1.0);
    projection.Get(2, 3) = float((double(epsilon) - 2.0) * double(nearPlane));
    projection.Get(3, 2) = -1.0f;
}

void SetSunValues(GfxDevice& device)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const RenderSettings* settings = GetRenderSettings();
    Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    // Without a sun the sky sees a black light along a default direction, not values left from an
    // earlier draw.
    Vector4f color(0, 0, 0, 0), direction(0, 0, -1, 0);
    if (sun != nullptr)
    {
        // A probe capture only suppresses the colour; the direction below is still set.
        if (s_ProbeCaptures == 0 && sun->GetSharedLightData() != nullptr)
        {
            const ColorRGBA& c = sun->GetSharedLightData()->m_FinalColor;
            color = Vector4f(c.r, c.g, c.b, c.a);
        }
        Transform* transform =
            sun->GetGameObject() != nullptr ? sun->GetGameObject()->FindComponent<Transform>() : nullptr;
        if (transform != nullptr)
        {
            // GetForward in the shared data is the light's +Z axis, so its local -Z points back
            // towards the sun. The w of 0 marks a direction rather than a position.
            const Vector3f d = transform->TransformDirection(Vector3f(0, 0, -1));
            direction = Vector4f(d.x, d.y, d.z, 0);
        }
    }
    builtins.vectors[BuiltinVectorIndex("_LightColor0")] = color;
    builtins.vectors[BuiltinVectorIndex("_WorldSpaceLightPos0")] = direction;
}

void ClearAmbientHarmonics(GfxDevice& device)
{
    static FastPropertyName s_Names[7];
    // The initialiser of a local static runs once, so the names are set up on the first call and
    // reused by later ones.
    static const bool s_Named = []
    {
        const char* names[7] = {"sorvi_SHAr", "sorvi_SHAg", "sorvi_SHAb", "sorvi_SHBr",
                                "sorvi_SHBg", "sorvi_SHBb", "sorvi_SHC"};
        for (int i = 0; i < 7; ++i)
            s_Names[i].Init(names[i]);
        return true;
    }();
    (void)s_Named;
    // Zeroing all seven vectors keeps ambient light set for earlier draws out of a sky shader that
    // reads them.
    PropertyValueSheet sheet(kMemTempAlloc);
    sheet.Reserve(7);
    for (const FastPropertyName& name : s_Names)
        sheet.SetVector(name, Vector4f(0, 0, 0, 0));
    device.ApplyShaderProperties(&sheet);
}

bool IsLightMode(int passType)
{
    return passType == kPassAlways || passType == kPassVertex || passType == kPassForwardBase;
}
// The parsed form of the material's shader with at least one subshader, or null.
ParsedShader* ParsedSkyShader(Material* material)
{
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return nullptr;
    // Parsing has to be ensured before the parsed form is requested in the next statement.
    shader->EnsureParsed();
    ParsedShader* parsed = shader->GetParsedForm();
    return parsed != nullptr && parsed->GetSubShaderCount() > 0 ? parsed : nullptr;
}

// Draws the material's sky: a six-sided material face by face on the cube
// (only the given pass when it is 0 or above), any other as the sky sphere.
bool DrawSkyPasses(Material* material, ParsedShader& parsed, GfxDevice& device, ShaderGlobalState& globals,
                   int onlyPass)
{
    const RuntimeSubShader& subShader = parsed.GetSubShader(parsed.GetActiveSubShaderIndex());
    bool drawn = false;
    // Six passes alone are not enough: a shader with lighting passes could reach the same count,
    // and it is drawn on the sphere.
    const bool sixSided = subShader.passes.size() == 6 && !parsed.HasLightingPasses();
    if (sixSided)
    {
        MeshVertexFormat* format = SkyFormat(2);
        for (int face = 0; face < 6; ++face)
        {
            // The loop index serves as both pass number and cube face, so a skipped pass leaves
            // its own face undrawn without shifting the others.
            if ((onlyPass >= 0 && face != onlyPass) || subShader.passes[size_t(face)]->GetKind() != 0)
                continue;
            // A negative result means the pass could not be set, and drawing would use whatever
            // state was bound before. Otherwise it is the mask of vertex channels the pass reads.
            const int channels = material->SetPass(face, globals, parsed.GetActiveSubShaderIndex());
            if (channels < 0)
                continue;
            // Pass 3, for example, draws the six vertices starting at 18.
            DrawSkyRange(device, s_Cube, format, sizeof(CubeVertex), uint32_t(face * 6), 6, uint32_t(channels));
            drawn = true;
        }
        return drawn;
    }
    MeshVertexFormat* format = SkyFormat(3);
    // The requested pass number plays no part on the sphere; every pass of kind 0 with an accepted
    // light mode is drawn over the whole shape.
    for (size_t i = 0; i < subShader.passes.size(); ++i)
    {
        const ShaderPass& pass = *subShader.passes[i];
        if (pass.GetKind() != 0 || !IsLightMode(pass.GetPassType()))
            continue;
        const int channels = material->SetPass(int(i), globals, parsed.GetActiveSubShaderIndex());
        if (channels < 0)
            continue;
        DrawSkyRange(device, s_Sphere, format, sizeof(SphereVertex), 0, s_Sphere.vertexCount, uint32_t(channels));
        drawn = true;
    }
    return drawn;
}
} // namespace

// Leaves view and projection to the caller and replaces only the world matrix, so the unit-sized
// shape sits around the origin. Returns false if something needed is absent or no pass could be
// drawn.
bool DrawSkyboxAtOrigin(Material* material, int pass)
{
    GfxDevice* device = GetGfxDevice();
    ParsedShader* parsed = ParsedSkyShader(material);
    ShaderGlobalState* globals = GetShaderGlobalState();
    if (device == nullptr || parsed == nullptr || globals == nullptr || !EnsureBuffers(*device))
        return false;
    // Copied by value, so the SetWorldMatrix call below cannot alter what is restored at the end.
    const Matrix4x4f savedWorld = *device->GetWorldMatrix();
    Matrix4x4f world;
    world.SetIdentity();
    device->SetWorldMatrix(&world);
    ClearAmbientHarmonics(*device);
    const bool drawn = DrawSkyPasses(material, *parsed, *device, *globals, pass);
    device->SetWorldMatrix(&savedWorld);
    return drawn;
}

// Counts all passes of the active subshader, including ones DrawSkyPasses would skip, and returns
// 0 if the material has no usable shader.
int GetSkyboxPassCount(Material* material)
{
    ParsedShader* parsed = ParsedSkyShader(material);
    return parsed != nullptr ? int(parsed->GetSubShader(parsed->GetActiveSubShaderIndex()).passes.size()) : 0;
}

bool DrawSkybox(Material* material, Camera& camera)
{
    GfxDevice* device = GetGfxDevice();
    ParsedShader* parsed = ParsedSkyShader(material);
    ShaderGlobalState* globals = GetShaderGlobalState();
    if (device == nullptr || parsed == nullptr || globals == nullptr || !EnsureBuffers(*device))
        return false;

    // Everything changed below is copied first. The early return above comes before any change, so
    // that path has nothing to restore.
    const Matrix4x4f savedWorld = *device->GetWorldMatrix();
    const Matrix4x4f savedView = *device->GetViewMatrix();
    const Matrix4x4f savedProjection = *device->GetSourceProjectionMatrix();
    BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
    const BuiltinShaderParamValues savedBuiltins = builtins;

    CameraAccessInterface& cameras = CameraAccessSeam().Get();
    const Matrix4x4f cameraToWorld = cameras.GetCameraToWorldMatrix(camera);
    // Centring the shape on the camera cancels the camera's movement, so the sky turns with the
    // view but never comes closer.
    const Vector3f position(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    const float farPlane = cameras.GetFar(camera);
    Matrix4x4f world, scale;
    world.SetTranslate(position);
    // With a far plane of 1000 the shape reaches 10000 units along each axis, well beyond it.
    // MakeInfiniteFar is what keeps it visible at that distance.
    scale.SetScale(Vector3f(10 * farPlane, 10 * farPlane, 10 * farPlane));
    Matrix4x4f placed;
    MultiplyMatrices4x4(world, scale, placed);
    device->SetWorldMatrix(&placed);
    // A near plane at a hundredth of the camera's, such as 0.003 for 0.3, keeps the near side from
    // cutting into the sky.
    const float nearPlane = 0.01f * cameras.GetNear(camera);
    const float epsilon = float(double(GetGraphicsCaps().skyboxDepthEpsilon) * double(1e-6f));
    if (device->GetSinglePassStereo())
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            Matrix4x4f projection = cameras.GetStereoProjectionMatrix(camera, eye);
            projection.AdjustDepthRange(cameras.GetNear(camera), nearPlane, farPlane);
            MakeInfiniteFar(projection, epsilon, nearPlane);
            device->SetStereoMatrix(eye, 1, &projection);
            const Matrix4x4f view = cameras.GetStereoViewMatrix(camera, eye);
            device->SetStereoMatrix(eye, 0, &view);
        }
    }
    else
    {
        Matrix4x4f projection;
        // An orthographic projection has no perspective divide. Starting from the identity,
        // MakeInfiniteFar writes -1 into (3, 2), so the sky is still drawn in perspective.
        if (cameras.GetOrthographic(camera))
            projection.SetIdentity();
        else
            projection = cameras.GetNonObliqueProjectionMatrix(camera, nearPlane);
        // Only the depth entries and (3, 2) are replaced, so the field of view in x and y stays. A
        // projection with an oblique near plane would also carry x and y terms in its depth row,
        // which is why the non-oblique one is fetched.
        MakeInfiniteFar(projection, epsilon, nearPlane);
        device->SetProjectionMatrix(&projection);
        device->UpdateViewProjectionMatrix();
    }

    SetSunValues(*device);
    // Passes zero lights, so no vertex light of the scene is handed to the sky shader. The target
    // writes into the live builtin block, which is restored after the draw.
    LightPassTarget target;
    target.builtins = &builtins;
    target.keywords = &globals->keywords;
    target.view = *device->GetViewMatrix();
    SetupVertexLitLights(0, nullptr, target);
    ClearAmbientHarmonics(*device);

    // A pass of -1 selects all six faces.
    const bool drawn = DrawSkyPasses(material, *parsed, *device, *globals, -1);

    // Writing the whole block back undoes the sun colour and direction along with the light
    // values. The matrices follow through their setters, and the combined view-projection is
    // rebuilt last because it depends on both view and projection.
    builtins = savedBuiltins;
    device->SetWorldMatrix(&savedWorld);
    device->SetViewMatrix(&savedView);
    device->SetProjectionMatrix(&savedProjection);
    device->UpdateViewProjectionMatrix();
    return drawn;
}

void ReleaseSkyboxBuffers()
{
    GfxDevice* device = GetGfxDevice();
    for (SkyBuffer* sky : {&s_Cube, &s_Sphere})
    {
        // Without a device nothing can be deleted, but the pointers are still cleared so that a
        // later EnsureBuffers does not use a stale buffer.
        if (sky->buffer != nullptr && device != nullptr)
            device->DeleteBuffer(sky->buffer);
        sky->buffer = nullptr;
        sky->vertexCount = 0;
    }
}

// Gives the triangles of the drawn sphere as plain positions, nine floats per triangle and no
// shared vertices. Previous contents of the vector are discarded.
void BuildSkySphere(std::vector<float>& positions)
{
    positions.clear();
    for (const Triangle& t : SkySphereTriangles())
        for (const Vector3f& p : t)
            positions.insert(positions.end(), {p.x, p.y, p.z});
}

// A counter rather than a flag, so captures may nest: the sun's colour returns only after the last
// one ends. Each call needs a matching EndReflectionProbeCapture, since any value other than 0
// keeps the sun black.
void BeginReflectionProbeCapture()
{
    ++s_ProbeCaptures;
}

void EndReflectionProbeCapture()
{
    --s_ProbeCaptures;
}
