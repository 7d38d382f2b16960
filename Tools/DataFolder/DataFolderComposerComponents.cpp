// What a description sets on an object's components: one setter per
// component kind and the table that says which component takes which.
// Each component takes the first row that applies to it, so a class's row
// comes before the row of the class it derives from; a row whose fields the
// description leaves out lets the component go on to the later rows.
#include "Tools/DataFolder/DataFolderComposerComponents.h"

#include <optional>
#include <type_traits>

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace DataFolderComposing
{
namespace
{
// Settings reach a component through a table of rows, each a pair of function pointers made by Row
// from a typed setter and an optional condition. ApplyComponentSettings walks the object's
// components, asks each row whether it applies and runs the first that does. Plain setters copy
// optional fields of the description and cannot fail. Setters that need a mesh, material, clip or
// other asset ask SceneAssets for it and return false when a lookup they check yields null, which
// ends the whole walk. A row's apply casts without checking, so it may run only after its applies
// returned true for the same component.
struct ComponentSetting
{
    // Text for the reader only: the match is made by the cast to T inside applies, so changing
    // this string does not change which components the row takes.
    const char* component; // the class the row is for, with its subclasses
    const char* sets;      // what the row sets, for reading
    // Whether the row takes the component: it is of the row's class and the
    // description has what the row needs.
    bool (*applies)(const ComposedObject& description, Component& component);
    // Sets the fields; false with the error when an asset it names fails.
    bool (*apply)(const ComposedObject& description, Component& component, SceneAssets& assets, std::string& error);
};

// Expects at least four values, r g b a in that order, since the indexing does not check the
// length.
ColorRGBA ToColor(const std::vector<float>& c)
{
    return ColorRGBA(c[0], c[1], c[2], c[3]);
}

// Expects at least three values. Sizes, centres, anchors and axes all pass through here.
Vector3f ToVector(const std::vector<float>& v)
{
    return Vector3f(v[0], v[1], v[2]);
}

// The trigger flag a description gives a collider, and the sizes and centre
// it gives a primitive one.
void ApplyColliderSettings(const ComposedObject& description, Collider& collider)
{
    // Set before the shape is looked at, so it reaches every kind of collider, including a mesh
    // collider, for which none of the branches below applies.
    if (description.colliderTrigger)
        collider.SetIsTrigger(*description.colliderTrigger);
    // The description has one set of size words for all shapes, and the collider's class decides
    // which are read: a box takes size and centre, a sphere radius and centre, a capsule or
    // character controller radius, height and centre. A word that does not fit the shape is
    // ignored without an error.
    if (BoxCollider* box = ObjectCast<BoxCollider>(&collider))
    {
        if (description.colliderSize)
            box->SetSize(ToVector(*description.colliderSize));
        if (description.colliderCenter)
            box->SetCenter(ToVector(*description.colliderCenter));
    }
    else if (SphereCollider* sphere = ObjectCast<SphereCollider>(&collider))
    {
        if (description.colliderRadius)
            sphere->SetRadius(*description.colliderRadius);
        if (description.colliderCenter)
            sphere->SetCenter(ToVector(*description.colliderCenter));
    }
    else if (CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(&collider))
    {
        if (description.colliderRadius)
            capsule->SetRadius(*description.colliderRadius);
        if (description.colliderHeight)
            capsule->SetHeight(*description.colliderHeight);
        if (description.colliderCenter)
            capsule->SetCenter(ToVector(*description.colliderCenter));
    }
    else if (CharacterController* character = ObjectCast<CharacterController>(&collider))
    {
        if (description.colliderRadius)
            character->SetRadius(*description.colliderRadius);
        if (description.colliderHeight)
            character->SetHeight(*description.colliderHeight);
        if (description.colliderCenter)
            character->SetCenter(ToVector(*description.colliderCenter));
    }
}

// The same words on a 2D collider: the trigger flag, the offset (or the
// centre's x and y), a box's or capsule's size (x and y) and a circle's radius.
void ApplyCollider2DSettings(const ComposedObject& description, Collider2D& collider)
{
    if (description.colliderTrigger)
        collider.SetIsTrigger(*description.colliderTrigger);
    // An explicit offset wins over the centre. With offset 1 2 and centre 3 4 5 the collider gets
    // (1, 2); with the centre alone it gets (3, 4), the z value being dropped. With neither, the
    // collider keeps its own offset.
    if (const auto& offset = description.colliderOffset ? description.colliderOffset : description.colliderCenter)
        collider.SetOffset(Vector2f((*offset)[0], (*offset)[1]));
    // Worked out once for the box and the capsule; a z value in the description's size is left
    // unread.
    const std::optional<Vector2f> size =
        description.colliderSize
            ? std::optional<Vector2f>(Vector2f((*description.colliderSize)[0], (*description.colliderSize)[1]))
            : std::nullopt;
    // Each branch tests both the class and the value it needs, so a box without a size falls
    // through the other casts and is left as it is.
    if (BoxCollider2D* box = ObjectCast<BoxCollider2D>(&collider); box != nullptr && size)
        box->SetSize(*size);
    else if (CapsuleCollider2D* capsule = ObjectCast<CapsuleCollider2D>(&collider); capsule != nullptr && size)
        capsule->SetSize(*size);
    else if (CircleCollider2D* circle = ObjectCast<CircleCollider2D>(&collider);
             circle != nullptr && description.colliderRadius)
        circle->SetRadius(*description.colliderRadius);
}

// A TextMesh's text, anchor, character size and colour from the description.
ColorRGBA32 TextColor(const std::vector<float>& rgba)
{
    const ColorRGBA c = ToColor(rgba);
    // Clamping comes before scaling so that the result always fits a byte: 0.5 gives 127.5, which
    // lround takes to 128, while 1.5 gives 255 and -0.2 gives 0.
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// This writes all four fields at once, so words left out become an empty text, anchor 0, size 1
// and opaque white instead of keeping what the component held.
void ApplyTextMeshDescription(const ComposedObject& description, TextMesh& textMesh)
{
    textMesh.SetStoredFields(description.text ? description.text->c_str() : "",
                             int16_t(description.textAnchor.value_or(0)), description.characterSize.value_or(1.0f),
                             description.textColor ? TextColor(*description.textColor)
                                                   : ColorRGBA32(255, 255, 255, 255));
}

// A particle system's start values, shape and seed from the description.
void ComposeParticleStart(const ComposedObject& description, ParticleSystem& system)
{
    ParticleSystemModules& modules = system.GetModules();
    if (description.particleStart)
    {
        // The nine values in order: speed, size, four of colour, gravity modifier, maximum
        // particles, simulation space. So "5 0.2 1 0 0 1 0 100 1" gives red particles of size 0.2
        // at speed 5, no gravity, at most 100 of them, in world space.
        const std::vector<float>& p = *description.particleStart;
        InitialModule& initial = modules.InitialModule_;
        SetCurveScalar(initial.startSpeed, p[0]);
        SetCurveScalar(initial.startSize, p[1]);
        // The mode and both ends are set together, so the gradient holds the one colour whichever
        // end is read.
        initial.startColor.minMaxState = MinMaxGradient::kGradientModeColor;
        initial.startColor.maxColor = initial.startColor.minColor = ColorRGBA(p[2], p[3], p[4], p[5]);
        SetCurveScalar(initial.gravityModifier, p[6]);
        initial.maxNumParticles = int32_t(p[7]);
        system.GetSettings().simulationSpace = p[8] != 0.0f ? kSimulationSpaceWorld : kSimulationSpaceLocal;
    }
    if (description.particleShape)
    {
        ShapeModule& shape = modules.ShapeModule_;
        // A negative kind turns the shape off: particles start at the emitter.
        shape.enabled = (*description.particleShape)[0] >= 0.0f;
        // The kind is stored even when it is negative; the enabled flag above is what turns the
        // shape off then.
        shape.type = int32_t((*description.particleShape)[0]);
        shape.angle = (*description.particleShape)[1];
        shape.radius = (*description.particleShape)[2];
    }
    if (description.particleSeed)
        system.SetRandomSeed(*description.particleSeed);
}

// A particle renderer's material (slot 0, the trail slot 1 empty), render
// and sort modes and mesh.
bool ComposeParticleRenderer(const ComposedObject& description, ParticleSystemRenderer& renderer, SceneAssets& assets,
                             std::string& error)
{
    // Both slots are made even when no material is named, so slot 1 exists and stays empty in
    // either case.
    renderer.SetMaterialCount(2);
    if (!description.material.empty())
    {
        Material* material = assets.GetMaterial(description.material, error);
        if (material == nullptr)
            return false;
        renderer.SetMaterialAtIndex(material->GetInstanceID(), 0);
    }
    // The render words are optional: without them the renderer keeps its modes, and having no more
    // to set is success.
    if (!description.particleRender)
        return true;
    const std::vector<float>& p = *description.particleRender;
    renderer.m_RenderMode = uint16_t(p[0]);
    renderer.m_SortMode = uint16_t(p[1]);
    // The third value is only a switch; which mesh is used comes from the object's own "mesh"
    // word. With the switch on but no mesh named, the modes are still set and the mesh is left
    // alone.
    if (p[2] != 0.0f && !description.mesh.empty())
    {
        Mesh* mesh = assets.GetMesh(description.mesh, error);
        if (mesh == nullptr)
            return false;
        renderer.SetMesh(0, PPtr<Mesh>(mesh));
    }
    return true;
}

// Row shapes. A setter takes the description and the component, and the
// scene's assets and the error when it can fail; a condition says what the
// description (or the component) must hold for the row to apply.
template <class T> bool Always(const ComposedObject&, T&)
{
    return true;
}

// Set and When are template arguments, not captured values, so the two lambdas capture nothing and
// convert to the plain function pointers the table holds. Set may take a base class of T, as
// SetFirstMaterial does with Renderer for the ParticleRenderer row.
template <class T, auto Set, auto When = &Always<T>>
constexpr ComponentSetting Row(const char* component, const char* sets)
{
    return {component, sets,
            [](const ComposedObject& description, Component& component)
            {
                T* typed = ObjectCast<T>(&component);
                // The null test comes first, so a condition is never called with a component of
                // another class.
                return typed != nullptr && When(description, *typed);
            },
            [](const ComposedObject& description, Component& component, SceneAssets& assets, std::string& error)
            {
                // The cast is dereferenced unchecked because applies has already made the same
                // cast succeed.
                T& typed = *ObjectCast<T>(&component);
                // The setter's signature picks the form at compile time: one that takes just the
                // description and the component counts as always succeeding, while one that also
                // takes assets and error must return bool.
                if constexpr (std::is_invocable_v<decltype(Set), const ComposedObject&, T&>)
                {
                    Set(description, typed);
                    return true;
                }
                else
                    return Set(description, typed, assets, error);
            }};
}

// The material the description names in a renderer's first slot.
bool SetFirstMaterial(const ComposedObject& description, Renderer& renderer, SceneAssets& assets, std::string& error)
{
    // The lookup happens before the renderer is touched, so a failure leaves its slots as they
    // were. The material name must not be empty by intent: callers test for that first, either in
    // the row's condition or just before the call.
    Material* material = assets.GetMaterial(description.material, error);
    if (material == nullptr)
        return false;
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAtIndex(material->GetInstanceID(), 0);
    return true;
}

void SetCamera(const ComposedObject& description, Camera& camera)
{
    // Fields that are left out are skipped, here and in the setters below that test each optional,
    // so the component's own defaults stand instead of being written over with a made-up value.
    if (description.clearFlags)
        camera.SetClearFlags(uint32_t(*description.clearFlags));
    if (description.background)
        camera.SetBackgroundColor(ToColor(*description.background));
    if (description.allowMSAA)
        camera.SetAllowMSAA(*description.allowMSAA);
    if (description.renderingPath)
        camera.SetRenderingPath(*description.renderingPath);
    // The size alone switches the camera to orthographic, as there is no separate word for it.
    // Without the size the projection is not touched.
    if (description.orthographicSize)
    {
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(*description.orthographicSize);
    }
    if (description.stereoSeparation)
        camera.SetStereoSeparation(*description.stereoSeparation);
    if (description.viewport)
    {
        const std::vector<float>& r = *description.viewport;
        camera.SetNormalizedViewportRect(Rectf(r[0], r[1], r[2], r[3]));
    }
}

void SetReflectionProbe(const ComposedObject& description, ReflectionProbe& probe)
{
    if (description.probeSize)
        probe.SetBoxSize(ToVector(*description.probeSize));
    // Clear flags and background are the same description fields the camera reads, so an object
    // with both components gives both the same values.
    if (description.clearFlags)
        probe.SetClearFlags(*description.clearFlags);
    if (description.background)
        probe.SetBackgroundColor(ToColor(*description.background));
    // The three go together: realtime mode, a refresh on every frame and no time slicing, so that
    // one refresh is not spread over several frames.
    if (description.probeRealtime)
    {
        probe.SetMode(ReflectionProbe::kModeRealtime);
        probe.SetRefreshMode(ReflectionProbe::kRefreshEveryFrame);
        probe.SetTimeSlicingMode(ReflectionProbe::kTimeSlicingNone);
    }
}

void SetRigidbody(const ComposedObject& description, Rigidbody& body)
{
    if (description.mass)
        body.SetMass(*description.mass);
}

void SetRigidbody2D(const ComposedObject& description, Rigidbody2D& body)
{
    if (description.mass)
        body.SetMass(*description.mass);
}

void SetJoint(const ComposedObject& description, Joint& joint)
{
    if (description.jointAnchor)
        joint.SetAnchor(ToVector(*description.jointAnchor));
    if (description.jointAxis)
        joint.SetAxis(ToVector(*description.jointAxis));
    if (description.jointBreakForce)
        joint.SetBreakForce(*description.jointBreakForce);
    // The row is for any Joint, so the motions need this further cast. Six values are expected, in
    // the order x, y, z, angular x, y, z: "0 0 0 2 2 2" locks the position and leaves all turning
    // free.
    if (ConfigurableJoint* configurable = ObjectCast<ConfigurableJoint>(&joint);
        configurable != nullptr && description.jointMotions)
        for (int which = 0; which < 6; ++which)
            configurable->SetMotion(which, int32_t((*description.jointMotions)[size_t(which)]));
}

bool SetTerrainCollider(const ComposedObject& description, TerrainCollider& terrain, SceneAssets& assets,
                        std::string& error)
{
    // A missing slope is not a failure: the collider is left as it is and the walk goes on.
    if (!description.terrainSlope)
        return true;
    TerrainData* data = assets.MakeTerrainData(description, error);
    if (data == nullptr)
        return false;
    terrain.SetTerrainData(data->GetInstanceID());
    return true;
}

bool SetMeshCollider(const ComposedObject& description, MeshCollider& collider, SceneAssets& assets, std::string& error)
{
    if (description.colliderConvex)
        collider.SetConvex(*description.colliderConvex);
    if (!description.mesh.empty())
    {
        Mesh* mesh = assets.GetMesh(description.mesh, error);
        if (mesh == nullptr)
            return false;
        collider.SetSharedMesh(mesh->GetInstanceID());
    }
    // The walk stops at the first row that takes a component, so the Collider row never sees a
    // mesh collider. Its trigger flag has to be applied by this call.
    ApplyColliderSettings(description, collider);
    return true;
}

// Type and shadow kind are passed on as the numbers the description holds, without a range test
// here.
void SetLight(const ComposedObject& description, Light& light)
{
    if (description.lightType)
        light.SetType(*description.lightType);
    if (description.lightColor)
        light.SetColor(ToColor(*description.lightColor));
    if (description.lightIntensity)
        light.SetIntensity(*description.lightIntensity);
    if (description.lightShadows)
        light.SetShadowType(*description.lightShadows);
    if (description.shadowStrength)
        light.SetShadowStrength(*description.shadowStrength);
    if (description.lightRange)
        light.SetRange(*description.lightRange);
    if (description.spotAngle)
        light.SetSpotAngle(*description.spotAngle);
}

bool SetMeshFilter(const ComposedObject& description, MeshFilter& filter, SceneAssets& assets, std::string& error)
{
    // Reached only when HasMesh found a mesh name, so a null here means the lookup itself failed.
    Mesh* mesh = assets.GetMesh(description.mesh, error);
    if (mesh == nullptr)
        return false;
    filter.SetSharedMesh(mesh);
    return true;
}

bool SetMeshRenderer(const ComposedObject& description, MeshRenderer& renderer, SceneAssets& assets, std::string& error)
{
    if (!SetFirstMaterial(description, renderer, assets, error))
        return false;
    if (description.receiveShadows)
        renderer.SetReceiveShadows(*description.receiveShadows);
    return true;
}

// The string parameter is unnamed because no step here reports an error, but it has to stay in the
// signature: Row calls a setter that needs the assets with all four arguments.
bool SetSpriteRenderer(const ComposedObject& description, SpriteRenderer& sprite, SceneAssets& assets, std::string&)
{
    sprite.SetMaterialCount(1);
    sprite.SetMaterialAtIndex(assets.GetSpriteMaterial()->GetInstanceID(), 0);
    if (description.spriteTexels)
        sprite.SetSprite(assets.MakeSprite(description));
    // The size counts only together with a draw mode. If a mode is given without a size, the
    // description's default of 1 by 1 is written.
    if (description.spriteDrawMode)
    {
        sprite.SetDrawMode(*description.spriteDrawMode);
        sprite.SetSize(Vector2f(description.spriteSize[0], description.spriteSize[1]));
    }
    if (description.tint)
        sprite.SetColor(ToColor(*description.tint));
    // Written without a test because flipX is a plain bool: leaving it out means not mirrored.
    sprite.SetFlipX(description.flipX);
    return true;
}

bool SetBillboardRenderer(const ComposedObject& description, BillboardRenderer& billboard, SceneAssets& assets,
                          std::string& error)
{
    if (!description.billboard)
        return true;
    BillboardAsset* asset = assets.MakeBillboard(description, error);
    if (asset == nullptr)
        return false;
    billboard.SetBillboard(PPtr<BillboardAsset>(asset));
    return true;
}

bool SetLineRenderer(const ComposedObject& description, LineRenderer& line, SceneAssets& assets, std::string& error)
{
    // The material is tested here and not in the row's condition, because a line without one must
    // still get its points and width.
    if (!description.material.empty() && !SetFirstMaterial(description, line, assets, error))
        return false;
    // Three floats make one point and the division drops an incomplete rest: seven values give two
    // points. An empty list sets the count to 0.
    const int count = int(description.linePoints.size() / 3);
    line.SetVertexCount(count);
    for (int k = 0; k < count; ++k)
        line.SetPosition(k, Vector3f(description.linePoints[size_t(k) * 3], description.linePoints[size_t(k) * 3 + 1],
                                     description.linePoints[size_t(k) * 3 + 2]));
    if (description.lineWidth)
        line.SetWidthMultiplier(*description.lineWidth);
    return true;
}

bool SetTrailRenderer(const ComposedObject& description, TrailRenderer& trail, SceneAssets& assets, std::string& error)
{
    if (!description.material.empty() && !SetFirstMaterial(description, trail, assets, error))
        return false;
    // The width word is shared with the line renderer, so an object carrying both gets the same
    // width on each.
    if (description.lineWidth)
        trail.SetWidthMultiplier(*description.lineWidth);
    if (description.trailTime)
        trail.SetTime(*description.trailTime);
    return true;
}

void SetLegacyEmitter(const ComposedObject& description, ParticleEmitter& legacy)
{
    // Dereferenced without a test, relying on HasLegacyEmitter as the row's condition; the same
    // holds for the other setters whose row names a condition on an optional field.
    const std::vector<float>& p = *description.legacyEmitter;
    legacy.oneShot = p[0] != 0.0f;
    // Equal minimum and maximum leave no random spread. For "1 50 2 0.5 3" the emitter is one-shot
    // with emission 50, energy 2 and size 0.5, and an ellipsoid gets the half-axes 3, 3, 3.
    legacy.minEmission = legacy.maxEmission = p[1];
    legacy.minEnergy = legacy.maxEnergy = p[2];
    legacy.minSize = legacy.maxSize = p[3];
    if (EllipsoidParticleEmitter* ellipsoid = ObjectCast<EllipsoidParticleEmitter>(&legacy))
        ellipsoid->ellipsoid = Vector3f(p[4], p[4], p[4]);
}

void SetParticleSystem(const ComposedObject& description, ParticleSystem& system)
{
    ParticleSystemModules& modules = system.GetModules();
    ComposeParticleStart(description, system);
    if (description.particles)
    {
        // The values in order are duration, looping, rate, lifetime, burst time and burst count.
        // "2 1 10 3 0.5 20" is a looping system of 2 seconds with 10 particles per second, each
        // living 3 seconds, and one burst of 20 at 0.5 seconds.
        const std::vector<float>& p = *description.particles;
        system.GetSettings().lengthInSec = p[0];
        system.GetSettings().looping = p[1] != 0.0f;
        SetCurveScalar(modules.EmissionModule_.rateOverTime, p[2]);
        SetCurveScalar(modules.InitialModule_.startLifetime, p[3]);
        modules.EmissionModule_.time[0] = p[4];
        // Lower and upper count are the same, so the burst is a fixed number and not a random one.
        modules.EmissionModule_.cnt[0] = modules.EmissionModule_.cntmax[0] = int(p[5]);
        modules.EmissionModule_.SetBurstCount(1);
    }
    if (description.particleWorldCollision)
    {
        // This comes after ComposeParticleStart on purpose: world collision forces world space
        // even when the start values asked for local.
        system.GetSettings().simulationSpace = kSimulationSpaceWorld;
        modules.CollisionModule_.enabled = true;
        modules.CollisionModule_.type = CollisionModule::kTypeWorld;
        modules.CollisionModule_.collisionMessages = true;
    }
}

bool SetSkinnedMeshRenderer(const ComposedObject& description, SkinnedMeshRenderer& skinned, SceneAssets& assets,
                            std::string& error)
{
    // A material is optional here, but one that is named and cannot be had fails the object before
    // the mesh is set.
    if (!description.material.empty() && !SetFirstMaterial(description, skinned, assets, error))
        return false;
    if (description.skinnedBox)
    {
        skinned.SetMesh(assets.GetSkinnedBox());
        // The bounds follow from the bones once the scene runs.
        skinned.SetLocalBounds(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        skinned.MarkBoundsDirty();
    }
    return true;
}

// The cloth's top particles pinned where they are.
bool SetClothPins(const ComposedObject& description, Cloth& cloth, SceneAssets& assets, std::string& error)
{
    // The pins are worked out from the skinned box's own vertices, so without that box there is
    // nothing to measure and the description is refused.
    if (!description.skinnedBox)
    {
        error = "cloth-pin-top needs skinned-box";
        return false;
    }
    // The particles in the order the cloth welds them at creation.
    DynamicArray<Vector3f> particles;
    // The extraction call needs somewhere to put these, but only the particle positions are used
    // below.
    DynamicArray<uint16_t> triangles, remap;
    if (!ExtractCollisionData(*assets.GetSkinnedBox(), particles, triangles, remap))
    {
        error = "cloth-pin-top: the skinned box gives no particles";
        return false;
    }
    // Starts at the lowest float so that any particle's height replaces it.
    float top = -std::numeric_limits<float>::max();
    for (const Vector3f& p : particles)
        top = std::max(top, p.y);
    std::vector<ClothConstrainCoefficients> coefficients(particles.Size());
    // Coefficient k belongs to particle k. The box reaches from y -1 to 1, so top is 1 and
    // particles from 0.9999 upwards get distance 0, while those at y 0 and -1 keep the default
    // coefficients. The small tolerance lets heights that differ only by rounding count as the
    // top.
    for (size_t k = 0; k < coefficients.size(); ++k)
        if (particles[k].y >= top - 1e-4f)
            coefficients[k].maxDistance = 0.0f;
    cloth.SetStoredCoefficients(coefficients.data(), coefficients.size());
    return true;
}

bool SetAnimator(const ComposedObject& description, Animator& animator, SceneAssets& assets, std::string& error)
{
    AnimatorController* controller = assets.GetAnimatorController(description.animatorController, error);
    if (controller == nullptr)
        return false;
    animator.SetRuntimeAnimatorController(controller);
    return true;
}

bool SetLegacyAnimation(const ComposedObject& description, Animation& animation, SceneAssets& assets,
                        std::string& error)
{
    AnimationClip* clip = assets.GetLegacyMoveClip(description, error);
    if (clip == nullptr)
        return false;
    DynamicArray<PPtr<AnimationClip>> clips(kMemAnimation);
    // The clip goes into the list of clips and is also made the default one, so the component
    // holds it both ways.
    clips.PushBack(PPtr<AnimationClip>(clip));
    animation.SetClips(clips);
    animation.SetClip(clip);
    // Ping-pong wrapping gives the way back: the clip itself needs to hold only the move in one
    // direction.
    animation.SetWrapMode(kWrapPingPong);
    if (description.legacyCullByRenderers)
        animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    return true;
}

// Clip, volume, blend and output are independent of one another. A failed group lookup returns
// after the clip and volume have been set, and those are not undone.
bool SetAudioSource(const ComposedObject& description, AudioSource& source, SceneAssets& assets, std::string& error)
{
    if (!description.audioClip.empty())
    {
        AudioClip* clip = assets.GetAudioClip(description.audioClip, error);
        if (clip == nullptr)
            return false;
        source.SetClip(clip);
    }
    if (description.audioVolume)
        source.m_Volume = *description.audioVolume;
    if (description.spatialBlend)
        source.SetSpatialBlend(*description.spatialBlend);
    if (!description.audioOutput.empty())
    {
        AudioMixerGroup* group = assets.GetMixerGroup(description.audioOutput, error);
        if (group == nullptr)
            return false;
        source.m_OutputAudioMixerGroup = PPtr<AudioMixerGroup>(group);
    }
    return true;
}

bool SetVideoPlayer(const ComposedObject& description, VideoPlayer& player, SceneAssets& assets, std::string& error)
{
    VideoClip* clip = assets.GetVideoClip(description.videoClip, error);
    if (clip == nullptr)
        return false;
    player.SetClip(clip);
    player.SetLooping(description.videoLoop);
    // Without a renderer on the same object the player still gets its clip and looping, but no
    // render target.
    if (Renderer* renderer = player.GetGameObject()->FindComponent<Renderer>())
    {
        // The override replaces a texture the material has.
        static const int mainTex = GetPropertyIDFromString("_MainTex");
        // The index result is dropped on purpose: the access is there to give each material an
        // entry for the property, which the override can then replace. Only slots filled by now
        // are seen, so the renderer's own row has to run before this one. Empty slots are skipped.
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
            if (Material* material = renderer->GetMaterial(i).Resolve())
                material->GetSavedProperties().m_TexEnvs[mainTex];
        player.SetRenderMode(3);
        player.SetTargetMaterialRenderer(renderer);
        player.SetTargetMaterialProperty("_MainTex");
    }
    return true;
}

bool SetGUITexture(const ComposedObject& description, GUITexture& element, SceneAssets& assets, std::string&)
{
    element.SetTexture(assets.GetSolidTexture(ToColor(*description.guiTextureColor)));
    return true;
}

void SetCanvas(const ComposedObject& description, Canvas& canvas)
{
    if (description.canvasRenderMode)
        canvas.SetRenderMode(*description.canvasRenderMode);
    if (description.canvasPlaneDistance)
        canvas.SetPlaneDistance(*description.canvasPlaneDistance);
}

void SetCanvasGroup(const ComposedObject& description, CanvasGroup& group)
{
    group.SetAlpha(*description.groupAlpha);
}

void SetGUIText(const ComposedObject& description, GUIText& text)
{
    // Text and anchor are always written, falling back to an empty text and anchor 0, but the
    // colour only when given, unlike for a TextMesh, where it falls back to white.
    text.SetText(description.text ? description.text->c_str() : "");
    text.SetAnchor(int16_t(description.textAnchor.value_or(0)));
    if (description.textColor)
        text.SetColor(TextColor(*description.textColor));
}

// A text mesh's renderer without a material keeps one empty slot, which the
// player fills with the font's material.
void SetTextMeshSlot(const ComposedObject&, MeshRenderer& renderer)
{
    renderer.SetMaterialCount(1);
}

// The conditions of the rows that need a field of the description.
bool HasMesh(const ComposedObject& description, MeshFilter&)
{
    // When this fails the MeshFilter is left untouched, which is not an error: the filter simply
    // has no mesh from the description.
    return !description.mesh.empty();
}
template <class T> bool HasMaterial(const ComposedObject& description, T&)
{
    // For a MeshRenderer this also decides the fall-through: with no material named, the walk goes
    // on and can reach the text mesh row at the end of the table.
    return !description.material.empty();
}
bool HasLegacyEmitter(const ComposedObject& description, ParticleEmitter&)
{
    return bool(description.legacyEmitter);
}
bool HasParticleValues(const ComposedObject& description, ParticleSystem&)
{
    // Any one group of values is enough, since the setter tests each group for itself.
    return description.particles || description.particleWorldCollision || description.particleStart ||
           description.particleShape || description.particleSeed;
}
bool PinsClothTop(const ComposedObject& description, Cloth&)
{
    return description.clothPinTop;
}
bool HasController(const ComposedObject& description, Animator&)
{
    return !description.animatorController.empty();
}
bool HasLegacyClip(const ComposedObject& description, Animation&)
{
    // A move or extra curves alone are enough, as both belong to the same legacy clip.
    return description.legacyMove || !description.legacyCurves.empty();
}
bool HasVideoClip(const ComposedObject& description, VideoPlayer&)
{
    return !description.videoClip.empty();
}
bool HasTextureColor(const ComposedObject& description, GUITexture&)
{
    return bool(description.guiTextureColor);
}
bool HasGroupAlpha(const ComposedObject& description, CanvasGroup&)
{
    return bool(description.groupAlpha);
}
bool IsTextMeshRenderer(const ComposedObject& description, MeshRenderer& renderer)
{
    // The slot count is read from the renderer, not the description, so a renderer that already
    // has slots is not cut down to one.
    return description.text && renderer.GetMaterialCount() == 0;
}

// In order: a subclass's row before its base's (MeshCollider before
// Collider, TerrainCollider before both), and the text mesh's renderer
// last, for a MeshRenderer that no material row took.
const ComponentSetting kComponentSettings[] = {
    Row<Camera, &SetCamera>("Camera",
                            "clear flags, background, MSAA, rendering path, orthographic size, stereo, viewport"),
    Row<ReflectionProbe, &SetReflectionProbe>("ReflectionProbe", "box size, clear flags, background, realtime"),
    Row<Rigidbody, &SetRigidbody>("Rigidbody", "mass"),
    Row<Rigidbody2D, &SetRigidbody2D>("Rigidbody2D", "mass"),
    Row<Joint, &SetJoint>("Joint", "anchor, axis, break force, a configurable joint's motions"),
    Row<TerrainCollider, &SetTerrainCollider>("TerrainCollider", "the sloped terrain's data"),
    Row<MeshCollider, &SetMeshCollider>("MeshCollider", "convex, mesh, trigger"),
    Row<Collider, &ApplyColliderSettings>("Collider", "trigger, a primitive's size, radius and centre"),
    Row<Collider2D, &ApplyCollider2DSettings>("Collider2D", "trigger, offset, a box's or capsule's size, radius"),
    Row<Light, &SetLight>("Light", "type, colour, intensity, shadows, range, spot angle"),
    Row<MeshFilter, &SetMeshFilter, &HasMesh>("MeshFilter", "mesh"),
    Row<MeshRenderer, &SetMeshRenderer, &HasMaterial<MeshRenderer>>("MeshRenderer", "material, receive shadows"),
    Row<SpriteRenderer, &SetSpriteRenderer>("SpriteRenderer", "material, sprite, draw mode and size, tint, flip"),
    Row<BillboardRenderer, &SetBillboardRenderer>("BillboardRenderer", "billboard asset"),
    Row<LineRenderer, &SetLineRenderer>("LineRenderer", "material, points, width"),
    Row<TrailRenderer, &SetTrailRenderer>("TrailRenderer", "material, width, time"),
    Row<ParticleEmitter, &SetLegacyEmitter, &HasLegacyEmitter>("ParticleEmitter",
                                                               "one shot, emission, energy, size, ellipsoid"),
    Row<ParticleRenderer, &SetFirstMaterial, &HasMaterial<ParticleRenderer>>("ParticleRenderer", "material"),
    Row<ParticleSystemRenderer, &ComposeParticleRenderer>("ParticleSystemRenderer",
                                                          "material, render and sort modes, mesh"),
    Row<ParticleSystem, &SetParticleSystem, &HasParticleValues>("ParticleSystem",
                                                                "main and start values, shape, seed, collision"),
    Row<SkinnedMeshRenderer, &SetSkinnedMeshRenderer>("SkinnedMeshRenderer", "material, skinned box"),
    Row<Cloth, &SetClothPins, &PinsClothTop>("Cloth", "pinned top particles"),
    Row<Animator, &SetAnimator, &HasController>("Animator", "controller"),
    Row<Animation, &SetLegacyAnimation, &HasLegacyClip>("Animation", "legacy clip, wrap mode, culling"),
    Row<AudioSource, &SetAudioSource>("AudioSource", "clip, volume, spatial blend, mixer group"),
    Row<VideoPlayer, &SetVideoPlayer, &HasVideoClip>("VideoPlayer", "clip, looping, target material"),
    Row<GUITexture, &SetGUITexture, &HasTextureColor>("GUITexture", "solid texture"),
    Row<TextMesh, &ApplyTextMeshDescription>("TextMesh", "text, anchor, character size, colour"),
    Row<Canvas, &SetCanvas>("Canvas", "render mode, plane distance"),
    Row<CanvasGroup, &SetCanvasGroup, &HasGroupAlpha>("CanvasGroup", "alpha"),
    Row<GUIText, &SetGUIText>("GUIText", "text, anchor, colour"),
    Row<MeshRenderer, &SetTextMeshSlot, &IsTextMeshRenderer>("MeshRenderer", "a text mesh's material slot"),
};
} // namespace

// The colliders come last: added before the object had its mesh, each fits
// it then, as one added to an object with its mesh does, and takes the
// description's sizes after.
bool ApplyComponentSettings(const ComposedObject& description, GameObject& gameObject, SceneAssets& assets,
                            std::string& error)
{
    // Two passes over the same components: the first takes everything but colliders, the second
    // only colliders. By then the MeshFilter has its mesh, whatever the order in which the
    // components were added.
    for (const bool colliders : {false, true})
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component& component = *gameObject.GetComponentAtIndex(i);
            // Skips the component when its kind does not match the pass, so each one is handled in
            // exactly one of the two.
            if ((ObjectCast<Collider>(&component) != nullptr) != colliders)
                continue;
            // Must stay before the rows: a reset after them would fit the collider again over the
            // sizes just set.
            if (colliders)
                component.PostReset();
            // Table order decides. A MeshRenderer with text but no material fails its material
            // row, matches nothing in between and, having no slots, is taken by the last row,
            // which gives it one empty slot. A component that no row takes is left as it is,
            // without an error.
            for (const ComponentSetting& setting : kComponentSettings)
                if (setting.applies(description, component))
                {
                    // The first failure ends everything. Components set before it keep their new
                    // values, so the caller should treat the object as half composed.
                    if (!setting.apply(description, component, assets, error))
                        return false;
                    // One row per component: this is what makes a subclass's row replace its
                    // base's row instead of adding to it.
                    break;
                }
        }
    return true;
}
} // namespace DataFolderComposing
