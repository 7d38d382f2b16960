/*
 * Keeps a row of tree pictures in one render texture, turned to match the view camera.
 * Construction works out each prototype's cell from its billboard aspect and creates the texture
 * object and a disabled camera that targets it. After that the work has two halves joined by
 * m_DrawDue: FollowView stores new angles and raises the flag, and DrawIfDue clears it and renders
 * a cell for each drawable record. Cell i belongs to prototype record i throughout, so the record
 * order must not change while this object lives. Drawing borrows the global camera state and puts
 * the previous camera back at the end.
 */
#include "Runtime/Landscape/Terrain/TreeImposterRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kHiddenFlags = 61;
// Clear colour and depth; clear nothing.
constexpr uint32_t kClearSolidColor = 2;
constexpr uint32_t kClearNothing = 4;

// Compares the smallest power of two not below w with the one beneath it. For 700 the candidates
// are 1024 (324 away) and 512 (188 away), so 512 wins; 768 lies 256 from both and gives 1024.
int NearerPowerOfTwo(int w)
{
    int g = 1;
    while (g < w)
        g *= 2;
    const int h = g / 2;
    return g - w <= w - h ? g : h;
}

// A shadow caster pass adds nothing to the tree's picture (its colour is
// not what it writes).
bool IsShadowCasterPass(Material& material, int pass)
{
    const Shader* shader = material.GetShader();
    // Without a parsed form there is no pass type to read, so the answer is false and the caller
    // goes on to try the pass.
    const ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return false;
    // The clamp turns an active index outside the list, such as -1, into a valid one; the count
    // was checked above to be at least 1.
    const RuntimeSubShader& subShader =
        form->GetSubShader(std::clamp(form->GetActiveSubShaderIndex(), 0, form->GetSubShaderCount() - 1));
    return pass >= 0 && size_t(pass) < subShader.passes.size() &&
           subShader.passes[size_t(pass)]->GetPassType() == kPassShadowCaster;
}
} // namespace

TreeImposterLayout ComputeTreeImposterLayout(const std::vector<float>& aspects, int cellHeight, int maxWidth)
{
    TreeImposterLayout layout;
    float sum = 0.0f;
    // Each cell wants its aspect times the cell height, at most a square, plus one texel of
    // spacing. Aspects 0.5 and 1 at height 256 need 129 + 257 = 386 texels, which rounds to a
    // width of 512.
    for (float aspect : aspects)
        sum += std::min(aspect, 1.0f) * static_cast<float>(cellHeight) + 1.0f;
    const int required = static_cast<int>(sum + 0.5f);
    // An empty list gives a sum of 0; raising it to 1 keeps the width, and so the texel size
    // below, finite. The division by sum is then never reached.
    layout.width = std::min(NearerPowerOfTwo(std::max(required, 1)), maxWidth);
    const float texel = 1.0f / static_cast<float>(layout.width);
    float offset = 0.0f;
    layout.cells.reserve(aspects.size());
    for (float aspect : aspects)
    {
        // Cells are shares of the whole width, not texel counts, so they still fit when the width
        // was rounded down or capped. In the example above the first share is 128 / 386, about
        // 0.332, and its cell starts one texel in and is two texels narrower, which separates it
        // from its neighbour.
        const float share = static_cast<float>(cellHeight) * std::min(aspect, 1.0f) / sum;
        layout.cells.push_back(Vector4f(offset + texel, 0.0f, share - 2.0f * texel, 1.0f));
        offset += share;
    }
    return layout;
}

float WrappedAngleDifference(float a, float b)
{
    // fmod leaves a value strictly between -2 pi and 2 pi, so a single correction is enough. For
    // 3.1 and -3.1 the raw 6.2 becomes about -0.083.
    float d = std::fmod(a - b, 2.0f * kPi);
    if (d > kPi)
        d -= 2.0f * kPi;
    else if (d <= -kPi)
        d += 2.0f * kPi;
    return d;
}

TreeImposterPitchTerms ComputeTreeImposterPitchTerms(float pitchRadians)
{
    float p = pitchRadians * 0.5f / kPi * 360.0f;
    // Brings a downward or upward wrap back to a signed angle: 350 degrees becomes -10, so both
    // directions from the horizon are treated alike below.
    if (p > 90.0f)
        p -= 360.0f;
    TreeImposterPitchTerms terms;
    terms.squash = 1.0f - std::cos(p * kPi / 180.0f);
    float fade = 0.0f;
    if (std::fabs(p) >= 40.0f)
    {
        // Smoothstep over the 50 degrees above 40: at 65 degrees t is 0.5 and the fade 0.5. It
        // starts from 0 at 40, and the floor of 0.1 applied afterwards hides the lowest part of
        // the curve.
        const float t = std::clamp((std::fabs(p) - 40.0f) / 50.0f, 0.0f, 1.0f);
        fade = 3.0f * t * t - 2.0f * t * t * t;
    }
    terms.fade = std::max(fade, 0.1f);
    return terms;
}

TreeImposterRenderer::TreeImposterRenderer(const TreeDatabase& database) : m_Database(database)
{
    m_CameraToWorld.SetIdentity();
    std::vector<float> aspects;
    // Every record gets an aspect, even one that is never drawn, so that cell indices stay equal
    // to prototype indices.
    for (const TreePrototypeData& record : database.GetPrototypeData())
        aspects.push_back(record.kind == TreePrototypeData::kMeshTree ? record.billboardAspect : 1.0f);
    TreeImposterLayout layout = ComputeTreeImposterLayout(aspects, kCellHeight, kMaxWidth);
    m_Width = layout.width;
    m_CellRects = std::move(layout.cells);

    m_Atlas = Object::Produce<RenderTexture>();
    m_Atlas->SetWidth(m_Width);
    m_Atlas->SetHeight(kCellHeight);
    m_Atlas->SetColorFormat(0);
    m_Atlas->SetDepthFormat(kDepthFormat16);
    m_Atlas->SetMipMap(true);
    m_Atlas->SetMipMapBias(-1.0f);
    m_Atlas->SetSRGBReadWrite(false);
    m_Atlas->SetHideFlags(kHiddenFlags);
    m_Atlas->SetName("Tree Imposter Texture");

    GameObject* go = CreateGameObjectWithFlags("Imposter Camera", true, kHiddenFlags, "Transform", "Camera", nullptr);
    // If the camera cannot be had, m_Camera stays null and both FollowView and DrawIfDue return
    // false from then on.
    m_Camera = go != nullptr ? go->FindComponent<Camera>() : nullptr;
    if (m_Camera == nullptr)
        return;
    m_Camera->SetTargetTexture(m_Atlas);
    m_Camera->SetClearFlags(kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBA(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // An empty culling mask and the disabled state keep this camera from rendering the scene on
    // its own; DrawCell issues its meshes directly.
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false);
}

TreeImposterRenderer::~TreeImposterRenderer()
{
    if (m_Camera != nullptr)
        DestroyObjectChecked(m_Camera->GetGameObject(), true);
    if (m_Atlas != nullptr)
        DestroyObjectChecked(m_Atlas, true);
}

bool TreeImpostersNeedRedraw(float lastPitch, float lastYaw, float pitch, float yaw)
{
    // The never-drawn mark must be caught before the subtraction, because fmod of an infinity is
    // not a number.
    if (lastPitch == std::numeric_limits<float>::infinity())
        return true;
    const float limit = TreeImposterRenderer::kRedrawAngle;
    // Written as a negated "both are close", so an angle that is not a number also asks for a
    // redraw. Yaw going from 359.95 to 0.02 degrees differs by 0.07 and does not.
    return !(std::fabs(WrappedAngleDifference(lastPitch, pitch)) < limit &&
             std::fabs(WrappedAngleDifference(lastYaw, yaw)) < limit);
}

bool TreeImposterRenderer::UpdateImposters(Camera& viewCamera)
{
    // The result is ignored on purpose: an atlas left due by an earlier call must still be drawn
    // when the view has not moved since.
    FollowView(viewCamera);
    return DrawIfDue();
}

bool TreeImposterRenderer::FollowView(Camera& viewCamera)
{
    Transform* view = viewCamera.GetTransform();
    if (view == nullptr || m_Camera == nullptr)
        return false;
    const Vector3f angles = QuaternionToEuler(view->GetRotation(), kOrderZXY);
    // A due atlas counts as drawn at its angles: the rule compares with them.
    if ((m_Atlas->IsCreated() || m_DrawDue) && !NeedsRedraw(angles.x, angles.y))
        return false;
    // Checked before any angle is stored, so without a device the same view is tried again on the
    // next call.
    if (GetGfxDevice() == nullptr)
        return false;
    SetDrawnAngles(angles.x, angles.y);
    Transform* own = m_Camera->GetTransform();
    // Roll is dropped here. The matrix is read only after this rotation is set, since it derives
    // from the camera's transform.
    own->SetLocalRotation(EulerToQuaternion(Vector3f(angles.x, angles.y, 0.0f), kOrderZXY));
    m_CameraToWorld = m_Camera->GetCameraToWorldMatrix();
    m_DrawDue = true;
    return true;
}

bool TreeImposterRenderer::DrawIfDue()
{
    if (!m_DrawDue || m_Camera == nullptr)
        return false;
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* state = GetShaderGlobalState();
    if (device == nullptr || state == nullptr)
        return false;
    if (!device->IsInsideFrame())
        device->BeginFrame();
    // Cleared only once the device and shader state are known to exist; an earlier return leaves
    // the atlas due for a later call.
    m_DrawDue = false;
    if (!m_Atlas->IsCreated())
        m_Atlas->Create();

    CameraRegistry* registry = GetCameraRegistry();
    Camera* previous = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    void* previousState = registry != nullptr ? registry->GetCurrentRenderState() : nullptr;
    if (registry != nullptr)
        registry->SetCurrentCameraOnly(m_Camera->GetInstanceID());
    ShaderGlobalState& global = *state;
    // The whole atlas is cleared once through a full viewport. DrawCell then switches to clearing
    // nothing, or each cell's setup could wipe those already drawn.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Camera->SetClearFlags(kClearSolidColor);
    m_Camera->SetupRenderDefault(global, kRenderFlagExplicit | kRenderFlagBindTarget);
    m_Camera->Clear();
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient();
    const std::vector<TreePrototypeData>& records = m_Database.GetPrototypeData();
    // Both bounds are needed because the cells were laid out at construction, while the records
    // are read from the database now.
    for (size_t i = 0; i < records.size() && i < m_CellRects.size(); ++i)
        DrawCell(i, records[i]);
    m_Camera->SetClearFlags(kClearSolidColor);
    if (previous != nullptr)
        previous->SetupRenderDefault(global, kRenderFlagExplicit | kRenderFlagBindTarget);
    if (registry != nullptr)
        registry->SetCurrentCamera(previous != nullptr ? previous->GetInstanceID() : 0, previousState);
    ++m_DrawCount;
    return true;
}

void TreeImposterRenderer::DrawCell(size_t index, const TreePrototypeData& record)
{
    Mesh* mesh = PPtr<Mesh>::FromInstanceID(record.mesh).Resolve();
    // A record skipped here leaves its cell at the background colour.
    if (record.billboardMaterials.empty() || mesh == nullptr)
        return;
    Transform* own = m_Camera->GetTransform();
    // Aims at the middle of the tree's height: top 9 and height 10 give y = 4. The camera then
    // backs off along its own view axis, 32 units for width 6 and height 10; being orthographic,
    // the distance does not change the picture's size.
    own->SetPosition(Vector3f(0.0f, record.top - record.height * 0.5f, 0.0f));
    const Vector3f back = own->TransformDirection(Vector3f(0, 0, -2.0f * (record.billboardWidth + record.height)));
    own->SetPosition(own->GetPosition() + back);
    const Vector4f& cell = m_CellRects[index];
    m_Camera->SetClearFlags(kClearNothing);
    m_Camera->SetNormalizedViewportRect(Rectf(cell.x, cell.y, cell.z, cell.w));
    m_Camera->SetAspect(std::min(record.billboardAspect, 1.0f));
    // The orthographic size is half the visible height. Width 12 and height 10 give 6, a view 12
    // units tall, so a tree wider than it is tall still fits the square its aspect is capped to.
    m_Camera->SetOrthographicSize(0.5f * std::max(record.billboardWidth, record.height));
    ShaderGlobalState& global = *GetShaderGlobalState();
    m_Camera->SetupRenderDefault(global, kRenderFlagExplicit | kRenderFlagBindTarget);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (size_t k = 0; k < record.billboardMaterials.size(); ++k)
    {
        Material* material = record.billboardMaterials[k];
        // Index k names both the material and the submesh, so materials beyond the mesh's
        // submeshes have nothing to draw.
        if (material == nullptr || k >= mesh->GetSubMeshCount())
            continue;
        const int passes = material->GetPassCount();
        for (int pass = 0; pass < passes; ++pass)
            if (!IsShadowCasterPass(*material, pass) && material->SetPass(pass, global) >= 0)
                DrawMeshNow(mesh, static_cast<int>(k), identity, 0);
    }
}
