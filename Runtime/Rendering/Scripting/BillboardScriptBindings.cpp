// The native side of the BillboardAsset and BillboardRenderer script classes:
// the asset's size, views and geometry as managed arrays and lists, its
// material, the shader properties it fills for a camera, and the asset a
// billboard renderer draws.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Turns a script object into its native object of type T. A missing native object, or one that is
// not a T, raises a null reference exception and yields null, so callers must test the result
// before using it.
template <class T> T* NativeOf(ScriptingObjectPtr self)
{
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return object;
}

// Looks the class up by name in the engine's script assembly. The result is not cached here, so
// each array or list call repeats the lookup.
ScriptingClassPtr EngineClass(const char* name)
{
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", name);
}

// UInt16 is a system type, so it comes from the core library's image and not from the engine
// assembly.
ScriptingClassPtr UInt16Class()
{
    return ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "UInt16");
}

// The three arrays of the asset data: their element class and accessors.
struct ImageTexCoords
{
    using Element = Vector4f;
    static ScriptingClassPtr Class() { return EngineClass("Vector4"); }
    // Returns a reference to the asset's own storage without copying, so callers have to check
    // GetData() first and must not keep the reference past a Set.
    static const std::vector<Element>& Get(const BillboardAsset& asset) { return asset.GetImageTexCoords(); }
    static void Set(BillboardAsset& asset, const std::vector<Element>& values) { asset.SetImageTexCoords(values); }
    // The argument name reported when the script passes null.
    static constexpr const char* kParameter = "imageTexCoords";
};
struct Vertices
{
    using Element = Vector2f;
    static ScriptingClassPtr Class() { return EngineClass("Vector2"); }
    static const std::vector<Element>& Get(const BillboardAsset& asset) { return asset.GetVertices(); }
    static void Set(BillboardAsset& asset, const std::vector<Element>& values) { asset.SetVertices(values); }
    static constexpr const char* kParameter = "vertices";
};
struct Indices
{
    using Element = uint16_t;
    // The script class must have the same element size and layout as Element, because elements are
    // moved as raw bytes in both directions. For indices that is two bytes each.
    static ScriptingClassPtr Class() { return UInt16Class(); }
    static const std::vector<Element>& Get(const BillboardAsset& asset) { return asset.GetIndices(); }
    static void Set(BillboardAsset& asset, const std::vector<Element>& values) { asset.SetIndices(values); }
    static constexpr const char* kParameter = "indices";
};

// Copies the raw bytes of all values to the start of the items array, which must have room for
// them: six indices take 6 * 2 = 12 bytes. An empty vector is skipped, as there is then no element
// 0 whose address could be taken.
template <class Kind> void CopyToItems(ScriptingArrayPtr items, const std::vector<typename Kind::Element>& values)
{
    using Element = typename Kind::Element;
    if (!values.empty())
        std::memcpy(ScriptingArrayElementPtr(items, 0, int(sizeof(Element))), values.data(),
                    values.size() * sizeof(Element));
}

// Returns a new managed array holding a copy, so script changes to it do not reach the asset until
// it is passed to the matching setter.
template <class Kind> ScriptingArrayPtr GetArray(ScriptingObjectPtr self)
{
    BillboardAsset* asset = NativeOf<BillboardAsset>(self);
    if (asset == nullptr)
        return nullptr;
    // Without data (a destroyed asset's) the array is empty.
    static const std::vector<typename Kind::Element> kNone;
    // Both choices are existing vectors, so the reference binds without a copy. kNone is static
    // and therefore outlives it.
    const std::vector<typename Kind::Element>& values = asset->GetData() != nullptr ? Kind::Get(*asset) : kNone;
    ScriptingArrayPtr array = ScriptingArrayNew(Kind::Class(), values.size());
    CopyToItems<Kind>(array, values);
    return array;
}

// Fills a list the script already has instead of allocating an array. An asset without data
// returns before the list is looked at, so the list keeps its contents and a null list is not
// reported in that case.
template <class Kind> void GetList(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    BillboardAsset* asset = NativeOf<BillboardAsset>(self);
    if (asset == nullptr || asset->GetData() == nullptr)
        return;
    if (list == nullptr)
    {
        RaiseArgumentNullException(Kind::kParameter);
        return;
    }
    const std::vector<typename Kind::Element>& values = Kind::Get(*asset);
    // The list is resized to the value count first, and the copy goes into the items array this
    // returns. With no array nothing is copied.
    if (ScriptingArrayPtr items = ResizeScriptingList(list, Kind::Class(), values.size()))
        CopyToItems<Kind>(items, values);
}

// Shared last step of SetArray and SetList. The caller guarantees that items holds at least count
// elements; with a count of 0 items may be null, since it is not touched, and the asset receives
// an empty vector.
template <class Kind> void SetFromItems(BillboardAsset& asset, ScriptingArrayPtr items, size_t count)
{
    using Element = typename Kind::Element;
    std::vector<Element> values(count);
    if (count != 0)
        std::memcpy(values.data(), ScriptingArrayElementPtr(items, 0, int(sizeof(Element))), count * sizeof(Element));
    // This must come before Set, so that the write lands in the asset's own data and not in data
    // it may share.
    asset.MakeDataPrivate();
    Kind::Set(asset, values);
}

// Replaces the asset's values with the whole array. Null is an error and not a way to clear: a
// script clears the values by passing an empty array.
template <class Kind> void SetArray(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    BillboardAsset* asset = NativeOf<BillboardAsset>(self);
    if (asset == nullptr || asset->GetData() == nullptr)
        return;
    if (array == nullptr)
    {
        RaiseArgumentNullException(Kind::kParameter);
        return;
    }
    SetFromItems<Kind>(*asset, array, ScriptingArrayLength(array));
}

// The list's size counts, but never more than its items array holds.
template <class Kind> void SetList(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    BillboardAsset* asset = NativeOf<BillboardAsset>(self);
    if (asset == nullptr || asset->GetData() == nullptr)
        return;
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    // A null list and a list whose contents cannot be read raise the same exception, and the asset
    // is left unchanged.
    if (list == nullptr || !GetScriptingListContents(list, &items, &size))
    {
        RaiseArgumentNullException(Kind::kParameter);
        return;
    }
    const size_t available = items != nullptr ? ScriptingArrayLength(items) : 0;
    // A size of 5 over 8 items gives 5, and over 3 items gives 3. Sizes of zero or less are
    // handled before the cast, because a negative size would turn into a huge unsigned number and
    // select the whole items array.
    const size_t count = size <= 0 ? 0 : std::min(size_t(size), available);
    SetFromItems<Kind>(*asset, items, count);
}

// Creates the native asset behind a new script object. The wrapper is bound last, after Reset and
// OnCreatedOrLoaded, so the script object gets an asset that is already set up. If no asset is
// produced, the script object stays unbound.
void BillboardAsset_Internal_Create(ScriptingObjectPtr managed)
{
    BillboardAsset* asset = Object::Produce<BillboardAsset>();
    if (asset == nullptr)
        return;
    asset->Reset();
    asset->OnCreatedOrLoaded(kAwakeModeCloned);
    BindScriptingWrapper(managed, asset);
}

// Defines a getter and a setter for one float. Without data the getter returns 0 and the setter
// does nothing. The setter skips a value equal to the current one; the test is written as !(a ==
// b), so NaN, which equals nothing, is passed on each time.
#define SORVI_BILLBOARD_DIMENSION(Name, Accessor)                                                                      \
    float BillboardAsset_get_##Name(ScriptingObjectPtr self)                                                           \
    {                                                                                                                  \
        BillboardAsset* asset = NativeOf<BillboardAsset>(self);                                                        \
        return asset != nullptr && asset->GetData() != nullptr ? asset->Get##Accessor() : 0.0f;                        \
    }                                                                                                                  \
    void BillboardAsset_set_##Name(ScriptingObjectPtr self, float value)                                               \
    {                                                                                                                  \
        BillboardAsset* asset = NativeOf<BillboardAsset>(self);                                                        \
        if (asset != nullptr && asset->GetData() != nullptr && !(asset->Get##Accessor() == value))                     \
            asset->Set##Accessor(value);                                                                               \
    }
// The first argument becomes part of the function name, here BillboardAsset_get_width and
// BillboardAsset_set_width, and has to match the entries in SORVI_BILLBOARD_BINDINGS. The second
// picks the accessors GetWidth and SetWidth.
SORVI_BILLBOARD_DIMENSION(width, Width)
SORVI_BILLBOARD_DIMENSION(height, Height)
SORVI_BILLBOARD_DIMENSION(bottom, Bottom)
#undef SORVI_BILLBOARD_DIMENSION

#define SORVI_BILLBOARD_COUNT(Name, Accessor)                                                                          \
    int32_t BillboardAsset_get_##Name(ScriptingObjectPtr self)                                                         \
    {                                                                                                                  \
        BillboardAsset* asset = NativeOf<BillboardAsset>(self);                                                        \
        return asset != nullptr && asset->GetData() != nullptr ? asset->Get##Accessor() : 0;                           \
    }
SORVI_BILLBOARD_COUNT(imageCount, ImageCount)
SORVI_BILLBOARD_COUNT(vertexCount, VertexCount)
SORVI_BILLBOARD_COUNT(indexCount, IndexCount)
#undef SORVI_BILLBOARD_COUNT

ScriptingObjectPtr BillboardAsset_get_material(ScriptingObjectPtr self)
{
    BillboardAsset* asset = NativeOf<BillboardAsset>(self);
    // Unlike the size and geometry getters, the material accessors do not ask for GetData(); a
    // native asset is enough.
    return asset != nullptr ? GetScriptingWrapper(asset->GetMaterial().Resolve()) : nullptr;
}

void BillboardAsset_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    BillboardAsset* asset = NativeOf<BillboardAsset>(self);
    if (asset == nullptr)
        return;
    // The reference is built from the instance ID alone and compared by ID, so assigning the
    // material already in use does not call SetMaterial, and the current one need not be resolved
    // for the comparison.
    PPtr<Material> reference;
    reference.SetInstanceID(ScriptingObjectToInstanceID(material));
    if (asset->GetMaterial().GetInstanceID() != reference.GetInstanceID())
        asset->SetMaterial(reference);
}

// The functions from here to SetIndicesInternalList give each template instance a plain name of
// the form class_method, which the binding table needs to take its address.
ScriptingArrayPtr BillboardAsset_GetImageTexCoords(ScriptingObjectPtr self)
{
    return GetArray<ImageTexCoords>(self);
}
ScriptingArrayPtr BillboardAsset_GetVertices(ScriptingObjectPtr self)
{
    return GetArray<Vertices>(self);
}
ScriptingArrayPtr BillboardAsset_GetIndices(ScriptingObjectPtr self)
{
    return GetArray<Indices>(self);
}
// The Internal getters write into the caller's list, so a script can reuse one list across calls.
void BillboardAsset_GetImageTexCoordsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    GetList<ImageTexCoords>(self, list);
}
void BillboardAsset_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    GetList<Vertices>(self, list);
}
void BillboardAsset_GetIndicesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    GetList<Indices>(self, list);
}
void BillboardAsset_SetImageTexCoords(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    SetArray<ImageTexCoords>(self, array);
}
void BillboardAsset_SetVertices(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    SetArray<Vertices>(self, array);
}
void BillboardAsset_SetIndices(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    SetArray<Indices>(self, array);
}
// The list setters take the used part of a list, where the array setters take a full array.
void BillboardAsset_SetImageTexCoordsInternalList(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    SetList<ImageTexCoords>(self, list);
}
void BillboardAsset_SetVerticesInternalList(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    SetList<Vertices>(self, list);
}
void BillboardAsset_SetIndicesInternalList(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    SetList<Indices>(self, list);
}

// Checks run in the order asset, camera, property block, and the first failure ends the call with
// nothing written to the block. A missing camera raises through NativeOf, but only when the asset
// has data, because an asset without it returns earlier.
void BillboardAsset_MakeMaterialProperties(ScriptingObjectPtr self, ScriptingObjectPtr block, ScriptingObjectPtr camera)
{
    BillboardAsset* asset = NativeOf<BillboardAsset>(self);
    if (asset == nullptr || asset->GetData() == nullptr)
        return;
    Camera* view = NativeOf<Camera>(camera);
    if (view == nullptr)
        return;
    PropertyValueSheet* sheet = ManagedRecordOf<PropertyValueSheet>(block);
    if (sheet == nullptr)
        return;
    asset->MakeMaterialProperties(*sheet, *view);
}

ScriptingObjectPtr BillboardRenderer_get_billboard(ScriptingObjectPtr self)
{
    BillboardRenderer* renderer = NativeOf<BillboardRenderer>(self);
    return renderer != nullptr ? GetScriptingWrapper(renderer->GetBillboard().Resolve()) : nullptr;
}

void BillboardRenderer_set_billboard(ScriptingObjectPtr self, ScriptingObjectPtr billboard)
{
    BillboardRenderer* renderer = NativeOf<BillboardRenderer>(self);
    if (renderer == nullptr)
        return;
    PPtr<BillboardAsset> asset;
    asset.SetInstanceID(ScriptingObjectToInstanceID(billboard));
    // Compares by instance ID, as the material setter does, so assigning the same billboard again
    // does not reach SetBillboard.
    if (renderer->GetBillboard().GetInstanceID() != asset.GetInstanceID())
        renderer->SetBillboard(asset);
}

// The single list of bound functions. It is expanded twice below, once for names and once for
// addresses, so entry i of both tables belongs to the same function. A new binding needs a
// function called class_method and one line here.
#define SORVI_BILLBOARD_BINDINGS(X)                                                                                    \
    X(BillboardAsset, Internal_Create)                                                                                 \
    X(BillboardAsset, get_width)                                                                                       \
    X(BillboardAsset, get_height)                                                                                      \
    X(BillboardAsset, get_bottom)                                                                                      \
    X(BillboardAsset, set_width)                                                                                       \
    X(BillboardAsset, set_height)                                                                                      \
    X(BillboardAsset, set_bottom)                                                                                      \
    X(BillboardAsset, get_imageCount)                                                                                  \
    X(BillboardAsset, get_vertexCount)                                                                                 \
    X(BillboardAsset, get_indexCount)                                                                                  \
    X(BillboardAsset, get_material)                                                                                    \
    X(BillboardAsset, set_material)                                                                                    \
    X(BillboardAsset, GetImageTexCoords)                                                                               \
    X(BillboardAsset, GetVertices)                                                                                     \
    X(BillboardAsset, GetIndices)                                                                                      \
    X(BillboardAsset, GetImageTexCoordsInternal)                                                                       \
    X(BillboardAsset, GetVerticesInternal)                                                                             \
    X(BillboardAsset, GetIndicesInternal)                                                                              \
    X(BillboardAsset, SetImageTexCoords)                                                                               \
    X(BillboardAsset, SetVertices)                                                                                     \
    X(BillboardAsset, SetIndices)                                                                                      \
    X(BillboardAsset, SetImageTexCoordsInternalList)                                                                   \
    X(BillboardAsset, SetVerticesInternalList)                                                                         \
    X(BillboardAsset, SetIndicesInternalList)                                                                          \
    X(BillboardAsset, MakeMaterialProperties)                                                                          \
    X(BillboardRenderer, get_billboard)                                                                                \
    X(BillboardRenderer, set_billboard)

// For X(BillboardAsset, get_width) this yields "SorviEngine.BillboardAsset::get_width", and the
// next macro yields the address of BillboardAsset_get_width. The trailing comma separates the
// entries and lets nullptr follow the last one.
#define SORVI_BILLBOARD_BINDING_NAME(klass, method) "SorviEngine." #klass "::" #method,
// The cast drops the signature, so the compiler cannot check a function against its script
// declaration; parameter and return types must be kept in step by hand.
#define SORVI_BILLBOARD_BINDING_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
// Both tables end with nullptr and are passed on without a length. They have static storage, so
// their addresses stay valid after registration.
const char* const kBindingNames[] = {SORVI_BILLBOARD_BINDINGS(SORVI_BILLBOARD_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_BILLBOARD_BINDINGS(SORVI_BILLBOARD_BINDING_FUNCTION) nullptr};
#undef SORVI_BILLBOARD_BINDING_FUNCTION
#undef SORVI_BILLBOARD_BINDING_NAME
} // namespace

// The one function here visible to other source files; the bindings themselves sit in the unnamed
// namespace and are reached through the tables.
void ProvideBillboardBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
