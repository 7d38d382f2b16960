// The native side of SorviEngine.Material (creation, properties, keywords,
// tags and passes), SorviEngine.MaterialPropertyBlock and the shader calls of
// SorviEngine.Shader (finding, levels of detail, global properties).
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"

#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ScriptingPropertyName.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
// Byte size of one array element, indexed directly by property kind: 4 for a float, 16 for a
// vector of four floats, 64 for a 4x4 matrix. Textures have no size here, so the array helpers
// below must be called with one of these three kinds.
constexpr size_t kElementBytes[3] = {4, 16, 64};

// Picks the managed class for the elements of a new array or a resized list. The float class comes
// from the scripting class cache and is null while that cache is missing. Whatever is neither
// float nor vector is taken to be a matrix.
ScriptingClassPtr ElementClass(int kind)
{
    if (kind == kShaderPropFloat)
    {
        ScriptingClassCache* cache = GetScriptingClassCache();
        return cache != nullptr ? cache->Single : nullptr;
    }
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    return kind == kShaderPropVector ? classes.Vector4 : classes.Matrix4x4;
}

// The native record of a handle object: its m_Ptr field.
ScriptingFieldPtr RecordField(ScriptingObjectPtr self)
{
    // The field is looked up by name on the object's own class at each call. Null stands for a
    // null object as well as for a failed lookup, and PeekBlock and StoreBlock treat both as
    // having no record.
    return self != nullptr ? ScriptingClassGetFieldFromName(ScriptingObjectGetClass(self), "m_Ptr") : nullptr;
}

// Reads the sheet pointer out of the managed object without raising anything. InitBlock and
// DestroyBlock rely on that, since an empty record is a normal state for them; the other block
// calls go through Block instead.
PropertyValueSheet* PeekBlock(ScriptingObjectPtr self)
{
    ScriptingFieldPtr field = RecordField(self);
    if (field == nullptr)
        return nullptr;
    PropertyValueSheet* sheet = nullptr;
    // The field offset counts from the start of the managed object, so the address is self plus
    // offset. The pointer's bits are copied with memcpy because the object is seen here as raw
    // bytes.
    memcpy(&sheet, reinterpret_cast<const char*>(self) + ScriptingFieldGetOffset(field), sizeof(sheet));
    return sheet;
}

// The writing counterpart of PeekBlock. It overwrites the pointer without releasing the old sheet,
// so a caller has to deal with the previous value first: InitBlock checks that there is none,
// DestroyBlock keeps it in a local variable.
void StoreBlock(ScriptingObjectPtr self, PropertyValueSheet* sheet)
{
    if (ScriptingFieldPtr field = RecordField(self))
        memcpy(reinterpret_cast<char*>(self) + ScriptingFieldGetOffset(field), &sheet, sizeof(sheet));
}

// The block's sheet; a missing record raises the null-reference exception "GetRef".
PropertyValueSheet* Block(ScriptingObjectPtr self)
{
    PropertyValueSheet* sheet = PeekBlock(self);
    // If the raise call returns, the null pointer goes on to the caller, which is why the users of
    // Block either test the result or pass it to a helper that accepts null.
    if (sheet == nullptr)
        RaiseNullReferenceExceptionFormat("GetRef");
    return sheet;
}

// Common end of the array and list setters for sheets. An empty input leaves the property as it
// was instead of clearing it. The count is in elements, not bytes: three vectors arrive as count 3
// with an element size of 16, which makes 48 bytes.
void SetArray(PropertyValueSheet* sheet, int32_t id, int kind, const void* values, size_t count)
{
    if (sheet != nullptr && values != nullptr && count != 0)
        sheet->SetArray(FastPropertyName{id}, kind, values, kElementBytes[kind], count);
}

void SetArrayFromManaged(PropertyValueSheet* sheet, int32_t id, int kind, ScriptingArrayPtr array)
{
    // A null array is an error reported to the script, whereas an empty one is silently ignored
    // further down.
    if (array == nullptr)
    {
        RaiseArgumentNullException("values");
        return;
    }
    const size_t count = ScriptingArrayLength(array);
    // The length is tested before the address is taken, because an empty array has no element 0 to
    // point at.
    if (count != 0)
        SetArray(sheet, id, kind, ScriptingArrayElementPtr(array, 0, int(kElementBytes[kind])), count);
}

// Sets an array property from a managed list by reading its backing array directly, without an
// intermediate copy. A list that can't be read raises the same exception as a null array; an empty
// list changes nothing.
void SetArrayFromList(PropertyValueSheet* sheet, int32_t id, int kind, ScriptingObjectPtr list)
{
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    if (!GetScriptingListContents(list, &items, &size))
    {
        RaiseArgumentNullException("values");
        return;
    }
    // The list's own size is used, not the length of the backing array, which may have spare room.
    // A list holding 3 values in an array of 4 passes on 3.
    if (size > 0 && items != nullptr)
        SetArray(sheet, id, kind, ScriptingArrayElementPtr(items, 0, int(kElementBytes[kind])), size_t(size));
}

// The elements of an array property, null with length 0 when absent.
const void* FindArray(const PropertyValueSheet* sheet, int32_t id, int kind, int32_t* length)
{
    *length = 0;
    // A null sheet is turned into entry -1, so it takes the same path as a property that isn't
    // there. Getters can therefore pass a sheet pointer on without testing it.
    const int32_t entry = sheet != nullptr ? sheet->Find(kind, FastPropertyName{id}) : -1;
    if (entry < 0)
        return nullptr;
    // The values are handed out by pointer and not copied here. Callers have to copy them while
    // the sheet is still held, which is what BuiltSheet ensures for materials.
    const void* values = sheet->GetArray(entry, length);
    if (values == nullptr)
        *length = 0;
    return values;
}

// Returns a new managed array with a copy of the values. An absent property and an empty one both
// give null, not an array of length 0.
ScriptingArrayPtr GetArrayToManaged(const PropertyValueSheet* sheet, int32_t id, int kind)
{
    int32_t length = 0;
    const void* values = FindArray(sheet, id, kind, &length);
    if (values == nullptr || length == 0)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(ElementClass(kind), uintptr_t(length));
    // A raw byte copy works because the elements are plain floats without object references. For
    // three matrices it moves 3 * 64 = 192 bytes. If the array couldn't be created, the copy is
    // skipped and null is returned.
    if (array != nullptr)
        memcpy(ScriptingArrayElementPtr(array, 0, int(kElementBytes[kind])), values,
               size_t(length) * kElementBytes[kind]);
    return array;
}

// Copies an array property into a list that the script supplies. Unlike GetArrayToManaged, it also
// acts when the property is absent: the length is then 0 and the list is resized to 0, so no old
// values stay behind.
void GetArrayToList(const PropertyValueSheet* sheet, int32_t id, int kind, ScriptingObjectPtr list)
{
    int32_t length = 0;
    const void* values = FindArray(sheet, id, kind, &length);
    // The resize has to come before the copy, since it provides the backing array with room for
    // length elements. A null result is reported as a null argument.
    ScriptingArrayPtr items = ResizeScriptingList(list, ElementClass(kind), uintptr_t(length));
    if (items == nullptr)
    {
        RaiseArgumentNullException("values");
        return;
    }
    // With length 0 the values pointer can be null, and memcpy must not be given a null source
    // even for zero bytes.
    if (length > 0)
        memcpy(ScriptingArrayElementPtr(items, 0, int(kElementBytes[kind])), values,
               size_t(length) * kElementBytes[kind]);
}

// Answers 0 for a null sheet and for an id without a float entry, so a script can't tell an unset
// property from one set to 0.
float FindFloat(const PropertyValueSheet* sheet, int32_t id)
{
    const int32_t entry = sheet != nullptr ? sheet->Find(kShaderPropFloat, FastPropertyName{id}) : -1;
    return entry >= 0 ? sheet->GetFloat(entry) : 0.0f;
}

// The sheet holds a device texture id, not the object, so the texture has to be found again
// through that id. Null comes back for a missing entry, for id 0 and for an id that no longer
// leads to a texture. A null answer therefore doesn't prove that the property is absent.
ScriptingObjectPtr FindTexture(const PropertyValueSheet* sheet, int32_t id)
{
    const int32_t entry = sheet != nullptr ? sheet->Find(kShaderPropTexture, FastPropertyName{id}) : -1;
    if (entry < 0 || sheet->GetTexture(entry).textureID == 0)
        return nullptr;
    Texture* texture = Texture::FindTextureByID(DeviceTextureId{sheet->GetTexture(entry).textureID});
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

// Raises nothing when there is no native texture: the setters that use this receive the null as it
// is.
const Texture* TextureOf(ScriptingObjectPtr wrapper)
{
    return ObjectCast<Texture>(ScriptingObjectGetNativeObject(wrapper));
}

// ---- SorviEngine.Shader ----

int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    // Registered on first use; short ASCII names without allocating.
    return ScriptingStringToPropertyName(name).index;
}

void Shader_SetGlobalFloatImpl(int32_t id, float value)
{
    SetGlobalShaderFloat(id, value);
}
// Reads the global sheet through the same helper as the property block getter, so an id that was
// never set gives 0.
float Shader_GetGlobalFloatImpl(int32_t id)
{
    return FindFloat(&GetGlobalProperties(), id);
}
void Shader_SetGlobalTextureImpl(int32_t id, ScriptingObjectPtr texture)
{
    SetGlobalShaderTexture(id, TextureOf(texture));
}
ScriptingObjectPtr Shader_GetGlobalTextureImpl(int32_t id)
{
    return FindTexture(&GetGlobalProperties(), id);
}
// The kind is a template argument because the managed calls differ by name and don't pass a kind.
// Each instantiation gives kBindings a separate function address for floats, vectors or matrices.
template <int Kind> void Shader_SetGlobalArrayImpl(int32_t id, ScriptingArrayPtr values)
{
    SetArrayFromManaged(&GetGlobalProperties(), id, Kind, values);
}
template <int Kind> void Shader_SetGlobalArrayImplList(int32_t id, ScriptingObjectPtr values)
{
    SetArrayFromList(&GetGlobalProperties(), id, Kind, values);
}
// An absent or empty global array gives the script null; the list variant below empties the given
// list instead.
template <int Kind> ScriptingArrayPtr Shader_GetGlobalArrayImpl(int32_t id)
{
    return GetArrayToManaged(&GetGlobalProperties(), id, Kind);
}
template <int Kind> void Shader_GetGlobalArrayImplList(int32_t id, ScriptingObjectPtr values)
{
    GetArrayToList(&GetGlobalProperties(), id, Kind, values);
}

// ---- SorviEngine.MaterialPropertyBlock ----

void MaterialPropertyBlock_InitBlock(ScriptingObjectPtr self)
{
    // An object that already has a sheet keeps it. Without this test a second call would overwrite
    // the pointer, and the first sheet could no longer be released.
    if (self != nullptr && PeekBlock(self) == nullptr)
        StoreBlock(self, new PropertyValueSheet(kMemShader));
}
// Gives up the sheet that InitBlock created. It uses PeekBlock, so calling it twice, or on an
// object that was never initialised, does nothing and raises nothing.
void MaterialPropertyBlock_DestroyBlock(ScriptingObjectPtr self)
{
    if (PropertyValueSheet* sheet = PeekBlock(self))
    {
        // The record is cleared before the release, so the managed object doesn't hold a pointer
        // to a sheet that may be gone.
        StoreBlock(self, nullptr);
        sheet->Release();
    }
}
bool MaterialPropertyBlock_get_isEmpty(ScriptingObjectPtr self)
{
    PropertyValueSheet* sheet = Block(self);
    // A block without a sheet counts as empty if control comes back from the exception raised in
    // Block.
    return sheet == nullptr || sheet->GetEntryCount() == 0;
}
void MaterialPropertyBlock_Clear(ScriptingObjectPtr self)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->Clear(true);
}
void MaterialPropertyBlock_SetFloatImpl(ScriptingObjectPtr self, int32_t id, float value)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetFloat(FastPropertyName{id}, value);
}
// The vector is passed by address and read without a null test, so value must point to a valid
// vector. The same goes for the colour and matrix setters below.
void MaterialPropertyBlock_SetVectorImpl(ScriptingObjectPtr self, int32_t id, const Vector4f* value)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetVector(FastPropertyName{id}, *value);
}
void MaterialPropertyBlock_SetColorImpl(ScriptingObjectPtr self, int32_t id, const Vector4f* value)
{
    // A colour is stored through SetVector, so it becomes a vector property and is read back with
    // GetVectorImpl. The kSetGamma flag is the one difference from
    // MaterialPropertyBlock_SetVectorImpl.
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetVector(FastPropertyName{id}, *value, PropertyValueSheet::kSetGamma);
}
void MaterialPropertyBlock_SetMatrixImpl(ScriptingObjectPtr self, int32_t id, const Matrix4x4f* value)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetMatrix(FastPropertyName{id}, *value);
}
void MaterialPropertyBlock_SetTextureImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetTexture(FastPropertyName{id}, TextureOf(texture));
}
template <int Kind>
void MaterialPropertyBlock_SetArrayImpl(ScriptingObjectPtr self, int32_t id, ScriptingArrayPtr values)
{
    if (PropertyValueSheet* sheet = Block(self))
        SetArrayFromManaged(sheet, id, Kind, values);
}
template <int Kind>
void MaterialPropertyBlock_SetArrayImplList(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr values)
{
    if (PropertyValueSheet* sheet = Block(self))
        SetArrayFromList(sheet, id, Kind, values);
}
float MaterialPropertyBlock_GetFloatImpl(ScriptingObjectPtr self, int32_t id)
{
    // The result of Block needs no test here, because FindFloat accepts a null sheet and answers
    // 0.
    return FindFloat(Block(self), id);
}
// The output is filled with zeros first, so the script receives a defined value when the sheet or
// the property is missing.
void MaterialPropertyBlock_GetVectorImpl(ScriptingObjectPtr self, int32_t id, Vector4f* out)
{
    *out = Vector4f(0, 0, 0, 0);
    const PropertyValueSheet* sheet = Block(self);
    const int32_t entry = sheet != nullptr ? sheet->Find(kShaderPropVector, FastPropertyName{id}) : -1;
    if (entry >= 0)
        *out = sheet->GetVector(entry);
}
void MaterialPropertyBlock_GetMatrixImpl(ScriptingObjectPtr self, int32_t id, Matrix4x4f* out)
{
    // A missing matrix reads as identity, not as zeros. This has to be written before Block is
    // called, so that out is also defined if the block has no sheet.
    out->SetIdentity();
    const PropertyValueSheet* sheet = Block(self);
    const int32_t entry = sheet != nullptr ? sheet->Find(kShaderPropMatrix, FastPropertyName{id}) : -1;
    if (entry >= 0)
        *out = sheet->GetMatrix(entry);
}
ScriptingObjectPtr MaterialPropertyBlock_GetTextureImpl(ScriptingObjectPtr self, int32_t id)
{
    return FindTexture(Block(self), id);
}
template <int Kind> ScriptingArrayPtr MaterialPropertyBlock_GetArrayImpl(ScriptingObjectPtr self, int32_t id)
{
    // A null sheet passes through GetArrayToManaged to FindArray and ends as a null array.
    return GetArrayToManaged(Block(self), id, Kind);
}
template <int Kind>
void MaterialPropertyBlock_GetArrayImplList(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr values)
{
    // The sheet is tested here although GetArrayToList accepts null: with a null sheet that helper
    // would resize the script's list to 0. With the test, a block without a record leaves the list
    // untouched.
    if (const PropertyValueSheet* sheet = Block(self))
        GetArrayToList(sheet, id, Kind, values);
}

// The device buffer id of a script compute buffer; 0 for null or a released one.
int32_t BufferIdOf(ScriptingObjectPtr buffer)
{
    // Two different cases end in id 0: there may be no slot at all, or the slot may exist but hold
    // a null native pointer.
    void** slot = ManagedRecordSlot(buffer);
    const ComputeBuffer* native = slot != nullptr ? static_cast<const ComputeBuffer*>(*slot) : nullptr;
    return native != nullptr ? int32_t(native->GetBufferId().m_ID) : 0;
}

// ---- SorviEngine.Shader (finding, levels of detail, the other globals) ----

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    // Without a script mapper the answer is null and the name isn't converted at all.
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? GetScriptingWrapper(mapper->FindShader(ScriptingStringToEngineString(name).CStr()))
                             : nullptr;
}

// Searches the builtin resources by type and name, while Shader_Find asks the script mapper.
ScriptingObjectPtr Shader_FindBuiltin(ScriptingStringPtr name)
{
    return GetScriptingWrapper(
        GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), ScriptingStringToEngineString(name).CStr()));
}

int32_t Shader_get_globalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}

// Every loaded shader picks its subshader again under the new limit.
void Shader_set_globalMaximumLOD(int32_t lod)
{
    // Setting the current value again returns early, which saves a walk over all shaders and a new
    // analysis of each.
    if (lod == GetGlobalMaximumShaderLOD())
        return;
    // The new limit has to be stored before the loop, since the analysis picks subshaders
    // according to it. In the opposite order the shaders would still be chosen under the old
    // limit.
    SetGlobalMaximumShaderLOD(lod);
    DynamicArray<Object*> shaders{kMemTempAlloc};
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders);
    for (Object* object : shaders)
    {
        // The unchecked cast is valid because the search above asked for objects of type Shader.
        Shader* shader = static_cast<Shader*>(object);
        // A shader without a parsed form has no subshaders to choose from and is skipped.
        if (ParsedShader* form = shader->GetParsedForm())
            form->Analyse(shader);
    }
}

// Integers share storage with floats, so there is no separate integer property. Values beyond 2^24
// in magnitude may be rounded: 16777217 becomes 16777216.
void Shader_SetGlobalIntImpl(int32_t id, int32_t value)
{
    SetGlobalShaderFloat(id, float(value));
}

int32_t Shader_GetGlobalIntImpl(int32_t id)
{
    // The cast drops the fraction towards zero, so a global float of 2.75 reads as 2 and -2.75 as
    // -2. An unset id reads as 0.
    return int32_t(FindFloat(&GetGlobalProperties(), id));
}

// Bound under both the vector and the colour name, so a global colour is stored as its four floats
// unchanged, without the gamma flag that property blocks use. A change made here affects both
// managed calls.
void Shader_INTERNAL_CALL_SetGlobalVectorImpl(int32_t id, const Vector4f* value)
{
    SetGlobalShaderVector(id, *value);
}

void Shader_INTERNAL_CALL_SetGlobalMatrixImpl(int32_t id, const Matrix4x4f* value)
{
    SetGlobalShaderMatrix(id, *value);
}

// Stores the buffer's numeric id, not the buffer object. A null or released buffer stores id 0.
void Shader_SetGlobalBuffer(int32_t id, ScriptingObjectPtr buffer)
{
    GetGlobalProperties().SetBuffer(FastPropertyName{id}, BufferIdOf(buffer));
}

// Also serves the managed colour getter, in line with the shared vector and colour setter above.
void Shader_INTERNAL_CALL_GetGlobalVectorImpl(int32_t id, Vector4f* out)
{
    *out = GetGlobalShaderVector(id);
}

void Shader_INTERNAL_CALL_GetGlobalMatrixImpl(int32_t id, Matrix4x4f* out)
{
    *out = GetGlobalShaderMatrix(id);
}

// Resolves the native shader behind a managed one and raises a null-reference exception if there
// is none. The callers still test the result, so they do nothing or answer a default if the raise
// returns.
Shader* ShaderOf(ScriptingObjectPtr self)
{
    Shader* shader = ObjectCast<Shader>(ScriptingObjectGetNativeObject(self));
    if (shader == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return shader;
}

bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    Shader* shader = ShaderOf(self);
    // A missing shader counts as not supported.
    return shader != nullptr && shader->IsSupported();
}

int32_t Shader_get_maximumLOD(ScriptingObjectPtr self)
{
    Shader* shader = ShaderOf(self);
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    // The value -1 is answered when the shader is missing or has no parsed form. The render queue
    // and batching getters below answer 0 in the same situation.
    return form != nullptr ? form->GetMaximumLOD() : -1;
}

void Shader_set_maximumLOD(ScriptingObjectPtr self, int32_t lod)
{
    Shader* shader = ShaderOf(self);
    // The level of detail belongs to the parsed form, so setting it on a shader without one has no
    // effect. The shader is passed along with its form, as it is to Analyse in the global setter.
    if (ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr)
        form->SetMaximumLOD(lod, shader);
}

int32_t Shader_get_renderQueue(ScriptingObjectPtr self)
{
    Shader* shader = ShaderOf(self);
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    return form != nullptr ? form->GetRenderQueue() : 0;
}

// Hands the parsed form's batching mode to the script as a plain number, so the numbers have to
// agree with what the managed side expects.
int32_t Shader_get_disableBatching(ScriptingObjectPtr self)
{
    Shader* shader = ShaderOf(self);
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    return form != nullptr ? form->GetBatchingMode() : 0;
}

// Like the global variant, this keeps just the id, and a null or released buffer becomes id 0.
void MaterialPropertyBlock_SetBufferImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr buffer)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetBuffer(FastPropertyName{id}, BufferIdOf(buffer));
}

// ---- SorviEngine.Material ----

Material* MaterialOf(ScriptingObjectPtr self)
{
    Material* material = ObjectCast<Material>(ScriptingObjectGetNativeObject(self));
    if (material == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return material;
}

void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader* native = ObjectCast<Shader>(ScriptingObjectGetNativeObject(shader));
    // The exception names the shader argument, not self. The managed material then stays without a
    // native one, so later calls on it raise in MaterialOf.
    if (native == nullptr)
    {
        RaiseNullReferenceExceptionForObject(shader);
        return;
    }
    // Ties the new native material to the managed object under construction; from here on
    // MaterialOf can resolve self.
    BindScriptingWrapper(self, Material::CreateMaterial(native, 0));
}

void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* native = ObjectCast<Material>(ScriptingObjectGetNativeObject(source));
    if (native == nullptr)
    {
        RaiseNullReferenceExceptionForObject(source);
        return;
    }
    // The new material is a copy of the source, so the two managed objects are bound to different
    // native materials.
    BindScriptingWrapper(self, Material::CreateCopy(*native, 0));
}

// The source text is ignored, hence the unnamed parameter. After logging the error, the object
// still gets a native material with the error shader, so later calls on it find a material and
// don't raise.
void Material_Internal_CreateWithString(ScriptingObjectPtr self, ScriptingStringPtr)
{
    ErrorString("Trying to create a material from string - this is no longer supported.");
    BindScriptingWrapper(self, Material::CreateMaterial(GetErrorShader(), 0));
}

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    Material* material = MaterialOf(self);
    return material != nullptr ? GetScriptingWrapper(material->GetShader()) : nullptr;
}

void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    // Just self is checked here. The shader argument raises nothing and may reach SetShader as
    // null.
    if (Material* material = MaterialOf(self))
        material->SetShader(ObjectCast<Shader>(ScriptingObjectGetNativeObject(shader)));
}

void Material_SetFloatImpl(ScriptingObjectPtr self, int32_t id, float value)
{
    if (Material* material = MaterialOf(self))
        material->SetFloat(FastPropertyName{id}, value);
}

void Material_SetIntImpl(ScriptingObjectPtr self, int32_t id, int32_t value)
{
    // Integers are stored as floats, so large values can lose precision just as in
    // Shader_SetGlobalIntImpl. A missing material is handled in the float setter.
    Material_SetFloatImpl(self, id, float(value));
}

// Bound to both SetColorImpl and SetVectorImpl, which works because a colour and a vector are both
// four floats. A change specific to colours would also alter vectors.
void Material_INTERNAL_CALL_SetColorImpl(ScriptingObjectPtr self, int32_t id, const ColorRGBA* value)
{
    if (Material* material = MaterialOf(self))
        material->SetColor(FastPropertyName{id}, *value);
}

void Material_INTERNAL_CALL_SetMatrixImpl(ScriptingObjectPtr self, int32_t id, const Matrix4x4f* value)
{
    if (Material* material = MaterialOf(self))
        material->SetMatrix(FastPropertyName{id}, *value);
}

void Material_SetTextureImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    // As with property blocks, a null texture raises nothing and is passed on as it is.
    if (Material* material = MaterialOf(self))
        material->SetTexture(FastPropertyName{id}, ObjectCast<Texture>(ScriptingObjectGetNativeObject(texture)));
}

void Material_SetBufferImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr buffer)
{
    if (Material* material = MaterialOf(self))
        material->SetBuffer(FastPropertyName{id}, BufferIdOf(buffer));
}

float Material_GetFloatImpl(ScriptingObjectPtr self, int32_t id)
{
    Material* material = MaterialOf(self);
    // With no material the answer is 0; for an id the material lacks, the answer is whatever
    // Material::GetFloat gives.
    return material != nullptr ? material->GetFloat(FastPropertyName{id}) : 0.0f;
}

int32_t Material_GetIntImpl(ScriptingObjectPtr self, int32_t id)
{
    // Reads the float and cuts off the fraction, so a stored 3.9 comes back as 3.
    return int32_t(Material_GetFloatImpl(self, id));
}

// Also bound to the vector getter, matching the shared setter. The output is written even without
// a material, as a default-constructed colour.
void Material_INTERNAL_CALL_GetColorImpl(ScriptingObjectPtr self, int32_t id, ColorRGBA* out)
{
    Material* material = MaterialOf(self);
    *out = material != nullptr ? material->GetColor(FastPropertyName{id}) : ColorRGBA();
}

void Material_INTERNAL_CALL_GetMatrixImpl(ScriptingObjectPtr self, int32_t id, Matrix4x4f* out)
{
    // Written first so that out holds a valid matrix if MaterialOf finds nothing.
    out->SetIdentity();
    if (Material* material = MaterialOf(self))
        *out = material->GetMatrix(FastPropertyName{id});
}

ScriptingObjectPtr Material_GetTextureImpl(ScriptingObjectPtr self, int32_t id)
{
    Material* material = MaterialOf(self);
    return material != nullptr ? GetScriptingWrapper(material->GetTexture(FastPropertyName{id})) : nullptr;
}

// The material's built properties, held for the array getters.
class BuiltSheet
{
public:
    // Acquires the material's shared data once and releases it in the destructor, so the sheet
    // can't go away while its arrays are being copied. A null material gives a null state, and
    // then Get answers null, which FindArray accepts.
    explicit BuiltSheet(Material* material)
        : m_State(material != nullptr ? material->AcquireSharedMaterialData() : nullptr)
    {
    }
    ~BuiltSheet()
    {
        if (m_State != nullptr)
            m_State->Release();
    }
    // Copying is forbidden because two holders would release the single acquired reference twice.
    BuiltSheet(const BuiltSheet&) = delete;
    BuiltSheet& operator=(const BuiltSheet&) = delete;
    // The sheet is part of the shared state, so the pointer is valid no longer than this object
    // lives.
    const PropertyValueSheet* Get() const { return m_State != nullptr ? &m_State->sheet : nullptr; }

private:
    // The one reference acquired by the constructor, or null when there was no material.
    MaterialSharedState* m_State;
};

// The elements of a managed array or of a list's items, with their count.
const void* ArrayElements(ScriptingArrayPtr array, int kind, size_t* count)
{
    *count = array != nullptr ? ScriptingArrayLength(array) : 0;
    // A null array and an empty one both give null with count 0, which SetMaterialArray ignores.
    // So a null array given to a material raises nothing, unlike one given to a property block or
    // to the globals.
    return *count != 0 ? ScriptingArrayElementPtr(array, 0, int(kElementBytes[kind])) : nullptr;
}

// The list counterpart of ArrayElements. An unreadable list, a missing backing array and an empty
// list all give null with count 0, and none of them raises.
const void* ListElements(ScriptingObjectPtr list, int kind, size_t* count)
{
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    *count = 0;
    if (!GetScriptingListContents(list, &items, &size) || items == nullptr || size <= 0)
        return nullptr;
    *count = std::min(size_t(size), size_t(ScriptingArrayLength(items)));
    // The count set above is the smaller of the list's size and the backing array's length, so
    // reading stays inside the array. Size 3 in an array of 4 gives 3, and size 5 with an array of
    // 4 would give 4.
    return ScriptingArrayElementPtr(items, 0, int(kElementBytes[kind]));
}

// Materials take arrays through a typed setter per kind, where a sheet takes the kind and an
// element size. An empty input leaves the property unchanged. The last branch takes anything that
// is neither float nor vector as a matrix.
void SetMaterialArray(Material* material, int32_t id, int kind, const void* values, size_t count)
{
    if (material == nullptr || values == nullptr || count == 0)
        return;
    if (kind == kShaderPropFloat)
        material->SetFloatArray(FastPropertyName{id}, static_cast<const float*>(values), count);
    else if (kind == kShaderPropVector)
        material->SetVectorArray(FastPropertyName{id}, static_cast<const Vector4f*>(values), count);
    else
        material->SetMatrixArray(FastPropertyName{id}, static_cast<const Matrix4x4f*>(values), count);
}

template <int Kind> void Material_SetArrayImpl(ScriptingObjectPtr self, int32_t id, ScriptingArrayPtr values)
{
    // The material is resolved first, so a missing one raises before the values are looked at.
    // SetMaterialArray then ignores the null material.
    Material* material = MaterialOf(self);
    size_t count = 0;
    const void* elements = ArrayElements(values, Kind, &count);
    SetMaterialArray(material, id, Kind, elements, count);
}

// Also bound to the colour list setter with the vector kind, so colours are stored as vector
// arrays.
template <int Kind> void Material_SetArrayImplList(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr values)
{
    Material* material = MaterialOf(self);
    size_t count = 0;
    const void* elements = ListElements(values, Kind, &count);
    SetMaterialArray(material, id, Kind, elements, count);
}

template <int Kind> ScriptingArrayPtr Material_GetArrayImpl(ScriptingObjectPtr self, int32_t id)
{
    // The temporary BuiltSheet lives until the end of the whole return expression, so the material
    // data is held while GetArrayToManaged copies it. Storing the result of Get in a variable
    // first would leave a dangling pointer.
    return GetArrayToManaged(BuiltSheet(MaterialOf(self)).Get(), id, Kind);
}

// Colour arrays are vector arrays read into Color elements.
ScriptingArrayPtr Material_GetColorArrayImpl(ScriptingObjectPtr self, int32_t id)
{
    int32_t length = 0;
    // A named object is needed here, because values points into the sheet and is still used by the
    // memcpy several statements later.
    const BuiltSheet sheet(MaterialOf(self));
    const void* values = FindArray(sheet.Get(), id, kShaderPropVector, &length);
    if (values == nullptr || length == 0)
        return nullptr;
    // The array is made of Color elements, so the script gets the type it asked for although the
    // sheet holds vectors. The bytes are copied unconverted, as both types are four floats.
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().Color, uintptr_t(length));
    if (array != nullptr)
        memcpy(ScriptingArrayElementPtr(array, 0, int(sizeof(ColorRGBA))), values, size_t(length) * sizeof(ColorRGBA));
    return array;
}

template <int Kind> void Material_GetArrayImplList(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr values)
{
    // The test keeps the script's list as it is when there is no material; without it,
    // GetArrayToList would empty the list.
    if (Material* material = MaterialOf(self))
        GetArrayToList(BuiltSheet(material).Get(), id, Kind, values);
}

void Material_GetColorArrayImplList(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr values)
{
    Material* material = MaterialOf(self);
    if (material == nullptr)
        return;
    int32_t length = 0;
    // Held until the function returns, because found points into this data and is read after the
    // list has been resized.
    const BuiltSheet sheet(material);
    const void* found = FindArray(sheet.Get(), id, kShaderPropVector, &length);
    // Runs even if the property is absent; length is then 0 and the list ends up empty.
    ScriptingArrayPtr items = ResizeScriptingList(values, GetCommonScriptingClasses().Color, uintptr_t(length));
    if (items == nullptr)
    {
        RaiseArgumentNullException("values");
        return;
    }
    if (length > 0)
        memcpy(ScriptingArrayElementPtr(items, 0, int(sizeof(ColorRGBA))), found, size_t(length) * sizeof(ColorRGBA));
}

// Scale is in x and y, offset in z and w. Without a material the answer is the neutral pair: scale
// 1, 1 and offset 0, 0.
void Material_INTERNAL_CALL_GetTextureScaleAndOffsetImpl(ScriptingObjectPtr self, int32_t id, Vector4f* out)
{
    Material* material = MaterialOf(self);
    *out = material != nullptr ? material->GetTextureScaleAndOffset(FastPropertyName{id}) : Vector4f(1, 1, 0, 0);
}

void Material_INTERNAL_CALL_SetTextureOffsetImpl(ScriptingObjectPtr self, int32_t id, const Vector2f* offset)
{
    if (Material* material = MaterialOf(self))
    {
        // Scale and offset are set together, so the current scale is read first and written back
        // unchanged. With (2, 3, 0.5, 0) stored and a new offset of (0.1, 0.2), the result is (2,
        // 3, 0.1, 0.2).
        const Vector4f current = material->GetTextureScaleAndOffset(FastPropertyName{id});
        material->SetTextureScaleAndOffset(FastPropertyName{id}, Vector2f(current.x, current.y), *offset);
    }
}

void Material_INTERNAL_CALL_SetTextureScaleImpl(ScriptingObjectPtr self, int32_t id, const Vector2f* scale)
{
    if (Material* material = MaterialOf(self))
    {
        const Vector4f current = material->GetTextureScaleAndOffset(FastPropertyName{id});
        // The mirror image of the offset setter: here z and w, the current offset, are kept and
        // the scale is replaced.
        material->SetTextureScaleAndOffset(FastPropertyName{id}, *scale, Vector2f(current.z, current.w));
    }
}

bool Material_HasProperty(ScriptingObjectPtr self, int32_t id)
{
    Material* material = MaterialOf(self);
    return material != nullptr && material->HasProperty(FastPropertyName{id});
}

ScriptingStringPtr Material_GetTag(ScriptingObjectPtr self, ScriptingStringPtr tag, bool searchFallbacks,
                                   ScriptingStringPtr defaultValue)
{
    Material* material = MaterialOf(self);
    if (material == nullptr)
        return nullptr;
    // The converted strings are temporaries that live until the end of this full statement, so the
    // character pointers stay valid through GetTag and the creation of the managed string.
    // Splitting the expression would require named strings.
    return ScriptingStringNewUTF8(material
                                      ->GetTag(ScriptingStringToEngineString(tag).CStr(), searchFallbacks,
                                               ScriptingStringToEngineString(defaultValue).CStr())
                                      .CStr());
}

void Material_SetOverrideTag(ScriptingObjectPtr self, ScriptingStringPtr tag, ScriptingStringPtr value)
{
    if (Material* material = MaterialOf(self))
        material->SetOverrideTag(ScriptingStringToEngineString(tag).CStr(),
                                 ScriptingStringToEngineString(value).CStr());
}

void Material_Lerp(ScriptingObjectPtr self, ScriptingObjectPtr start, ScriptingObjectPtr end, float t)
{
    Material* material = MaterialOf(self);
    // Each material is looked up only if the one before it was found, so at most one exception is
    // raised, for the first missing one in the order self, start, end. Nothing is blended unless
    // all three exist.
    Material* from = material != nullptr ? MaterialOf(start) : nullptr;
    Material* to = from != nullptr ? MaterialOf(end) : nullptr;
    if (to != nullptr)
        material->Lerp(*from, *to, t);
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    Material* material = MaterialOf(self);
    return material != nullptr ? material->GetPassCount() : 0;
}

// Makes one pass current for drawing and tells the script whether that worked. False can mean a
// missing material, an index out of range, a soft vegetation pass that is switched off, a missing
// global state or a failure in Material::SetPass. Of these, an index out of range is logged here.
bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material* material = MaterialOf(self);
    if (material == nullptr)
        return false;
    const int count = material->GetPassCount();
    // Valid indices run from 0 to count - 1: with 2 passes, 0 and 1 go on, while 2 and -1 log the
    // error and answer false.
    if (pass < 0 || pass >= count)
    {
        ErrorStringObject(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid "
                                       "passes.",
                                       pass, material->GetName(), count),
                          material);
        return false;
    }
    Shader* shader = material->GetShader();
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (form != nullptr && form->GetSubShaderCount() > 0)
    {
        // The first subshader is the one examined. Indexing its passes relies on the range test
        // above, so that test has to stay before this line.
        const ShaderPass* chosen = form->GetSubShader(0).passes[size_t(pass)];
        const QualitySettings* quality = GetQualitySettings();
        // Without quality settings, or with no quality level defined, soft vegetation counts as
        // switched off.
        const bool softVegetation =
            quality != nullptr && quality->GetLevelCount() > 0 && quality->GetCurrent().softVegetation;
        // A pass flagged for soft vegetation is refused without a log message when the current
        // quality level doesn't use it. The script sees false and can skip drawing that pass.
        if ((chosen->GetPassFlags() & kPassFlagSoftVegetation) != 0 && !softVegetation)
            return false;
    }
    ShaderGlobalState* context = GetShaderGlobalState();
    // Material::SetPass reports failure as -1; any other result counts as success.
    return context != nullptr && material->SetPass(pass, *context) != -1;
}

ScriptingStringPtr Material_GetPassName(ScriptingObjectPtr self, int32_t pass)
{
    Material* material = MaterialOf(self);
    const char* name = material != nullptr ? material->GetPassName(pass) : nullptr;
    // An existing material whose pass has no name gives an empty string. Null is kept for the case
    // of a missing material.
    return material != nullptr ? ScriptingStringNewUTF8(name != nullptr ? name : "") : nullptr;
}

int32_t Material_FindPass(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Material* material = MaterialOf(self);
    // The value -1 also stands for a missing material, so it can't be mistaken for pass 0.
    return material != nullptr ? material->FindPass(ScriptingStringToEngineString(name).CStr()) : -1;
}

int32_t Material_get_renderQueue(ScriptingObjectPtr self)
{
    Material* material = MaterialOf(self);
    return material != nullptr ? material->GetRenderQueue() : 0;
}

void Material_set_renderQueue(ScriptingObjectPtr self, int32_t queue)
{
    // Writes the material's custom queue, while the getter above returns whatever GetRenderQueue
    // reports.
    if (Material* material = MaterialOf(self))
        material->SetCustomRenderQueue(queue);
}

void Material_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    // The source is checked before self, and a missing source is logged instead of raised. If both
    // are missing, the log message is all that happens.
    Material* from = ObjectCast<Material>(ScriptingObjectGetNativeObject(source));
    if (from == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    if (Material* material = MaterialOf(self))
        material->CopyPropertiesFrom(*from);
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Affects this material's own keywords; the calls of the same name on Shader work on the
    // global state.
    if (Material* material = MaterialOf(self))
        material->EnableKeyword(ScriptingStringToEngineString(name).CStr());
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (Material* material = MaterialOf(self))
        material->DisableKeyword(ScriptingStringToEngineString(name).CStr());
}

bool Material_IsKeywordEnabled(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Material* material = MaterialOf(self);
    return material != nullptr && material->IsKeywordEnabled(ScriptingStringToEngineString(name).CStr());
}

ScriptingArrayPtr Material_get_shaderKeywords(ScriptingObjectPtr self)
{
    Material* material = MaterialOf(self);
    if (material == nullptr)
        return nullptr;
    // The names come as bare character pointers, so they are turned into managed strings straight
    // away, while the material is unchanged.
    const std::vector<const char*> names = material->GetKeywordNames();
    ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->String : nullptr, names.size());
    // Strings are object references, so each one is stored through the runtime call and not by a
    // raw memory copy as for the float arrays.
    for (size_t i = 0; i < names.size(); ++i)
        ScriptingArraySetRef(array, i, reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewUTF8(names[i])));
    return array;
}

// Replaces the material's keyword names with those of the managed array. A null array is treated
// like an empty one, so SetKeywordNames then receives an empty list.
void Material_set_shaderKeywords(ScriptingObjectPtr self, ScriptingArrayPtr keywords)
{
    Material* material = MaterialOf(self);
    if (material == nullptr)
        return;
    const uintptr_t count = keywords != nullptr ? ScriptingArrayLength(keywords) : 0;
    std::vector<String> texts;
    texts.reserve(count);
    for (uintptr_t i = 0; i < count; ++i)
        texts.push_back(
            ScriptingStringToEngineString(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetRef(keywords, i))));
    // The pointers are collected in a second pass, once texts is complete. Taken during the first
    // loop, they could be invalidated if the vector grew and moved its strings. For the same
    // reason texts has to outlive the SetKeywordNames call.
    std::vector<const char*> names;
    for (const String& text : texts)
        names.push_back(text.CStr());
    material->SetKeywordNames(names);
}

int32_t Material_get_globalIlluminationFlags(ScriptingObjectPtr self)
{
    Material* material = MaterialOf(self);
    // The flags are unsigned on the native side and signed in the script call; the casts here and
    // in the setter carry the bits across.
    return material != nullptr ? int32_t(material->GetLightmapFlags()) : 0;
}

void Material_set_globalIlluminationFlags(ScriptingObjectPtr self, int32_t flags)
{
    if (Material* material = MaterialOf(self))
        material->SetLightmapFlags(uint32_t(flags));
}

bool Material_get_enableInstancing(ScriptingObjectPtr self)
{
    Material* material = MaterialOf(self);
    // Without a material, instancing is reported as off.
    return material != nullptr && material->GetEnableInstancingVariants();
}

void Material_set_enableInstancing(ScriptingObjectPtr self, bool enable)
{
    if (Material* material = MaterialOf(self))
        material->SetEnableInstancingVariants(enable);
}

// One row of the table below. Keeping the name and its function side by side prevents the two from
// drifting apart when rows are added or moved.
struct Binding
{
    const char* name;
    const void* function;
};

// Turns a function pointer of any signature into an untyped address. The signature is lost here,
// so the compiler can't check that a handler's parameters match the managed declaration it is
// bound to.
template <class F> const void* Fn(F f)
{
    return reinterpret_cast<const void*>(f);
}

// Maps full managed names to handlers. Several names may share one handler, as the colour and
// vector calls do. The rows with INTERNAL_CALL_ in their name bind handlers that take vectors,
// colours and matrices by pointer.
const Binding kBindings[] = {
    {"SorviEngine.Shader::PropertyToID", Fn(&Shader_PropertyToID)},
    {"SorviEngine.Shader::SetGlobalFloatImpl", Fn(&Shader_SetGlobalFloatImpl)},
    {"SorviEngine.Shader::GetGlobalFloatImpl", Fn(&Shader_GetGlobalFloatImpl)},
    {"SorviEngine.Shader::SetGlobalTextureImpl", Fn(&Shader_SetGlobalTextureImpl)},
    {"SorviEngine.Shader::GetGlobalTextureImpl", Fn(&Shader_GetGlobalTextureImpl)},
    {"SorviEngine.Shader::SetGlobalFloatArrayImpl", Fn(&Shader_SetGlobalArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.Shader::SetGlobalVectorArrayImpl", Fn(&Shader_SetGlobalArrayImpl<kShaderPropVector>)},
    {"SorviEngine.Shader::SetGlobalMatrixArrayImpl", Fn(&Shader_SetGlobalArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.Shader::SetGlobalFloatArrayImplList", Fn(&Shader_SetGlobalArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.Shader::SetGlobalVectorArrayImplList", Fn(&Shader_SetGlobalArrayImplList<kShaderPropVector>)},
    {"SorviEngine.Shader::SetGlobalMatrixArrayImplList", Fn(&Shader_SetGlobalArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.Shader::GetGlobalFloatArrayImpl", Fn(&Shader_GetGlobalArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.Shader::GetGlobalVectorArrayImpl", Fn(&Shader_GetGlobalArrayImpl<kShaderPropVector>)},
    {"SorviEngine.Shader::GetGlobalMatrixArrayImpl", Fn(&Shader_GetGlobalArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.Shader::GetGlobalFloatArrayImplList", Fn(&Shader_GetGlobalArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.Shader::GetGlobalVectorArrayImplList", Fn(&Shader_GetGlobalArrayImplList<kShaderPropVector>)},
    {"SorviEngine.Shader::GetGlobalMatrixArrayImplList", Fn(&Shader_GetGlobalArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.MaterialPropertyBlock::InitBlock", Fn(&MaterialPropertyBlock_InitBlock)},
    {"SorviEngine.MaterialPropertyBlock::DestroyBlock", Fn(&MaterialPropertyBlock_DestroyBlock)},
    {"SorviEngine.MaterialPropertyBlock::get_isEmpty", Fn(&MaterialPropertyBlock_get_isEmpty)},
    {"SorviEngine.MaterialPropertyBlock::Clear", Fn(&MaterialPropertyBlock_Clear)},
    {"SorviEngine.MaterialPropertyBlock::SetFloatImpl", Fn(&MaterialPropertyBlock_SetFloatImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_SetVectorImpl", Fn(&MaterialPropertyBlock_SetVectorImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_SetColorImpl", Fn(&MaterialPropertyBlock_SetColorImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_SetMatrixImpl", Fn(&MaterialPropertyBlock_SetMatrixImpl)},
    {"SorviEngine.MaterialPropertyBlock::SetTextureImpl", Fn(&MaterialPropertyBlock_SetTextureImpl)},
    {"SorviEngine.MaterialPropertyBlock::SetFloatArrayImpl", Fn(&MaterialPropertyBlock_SetArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.MaterialPropertyBlock::SetVectorArrayImpl",
     Fn(&MaterialPropertyBlock_SetArrayImpl<kShaderPropVector>)},
    {"SorviEngine.MaterialPropertyBlock::SetMatrixArrayImpl",
     Fn(&MaterialPropertyBlock_SetArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.MaterialPropertyBlock::SetFloatArrayImplList",
     Fn(&MaterialPropertyBlock_SetArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.MaterialPropertyBlock::SetVectorArrayImplList",
     Fn(&MaterialPropertyBlock_SetArrayImplList<kShaderPropVector>)},
    {"SorviEngine.MaterialPropertyBlock::SetMatrixArrayImplList",
     Fn(&MaterialPropertyBlock_SetArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.MaterialPropertyBlock::GetFloatImpl", Fn(&MaterialPropertyBlock_GetFloatImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_GetVectorImpl", Fn(&MaterialPropertyBlock_GetVectorImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_GetMatrixImpl", Fn(&MaterialPropertyBlock_GetMatrixImpl)},
    {"SorviEngine.MaterialPropertyBlock::GetTextureImpl", Fn(&MaterialPropertyBlock_GetTextureImpl)},
    {"SorviEngine.MaterialPropertyBlock::GetFloatArrayImpl", Fn(&MaterialPropertyBlock_GetArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.MaterialPropertyBlock::GetVectorArrayImpl",
     Fn(&MaterialPropertyBlock_GetArrayImpl<kShaderPropVector>)},
    {"SorviEngine.MaterialPropertyBlock::GetMatrixArrayImpl",
     Fn(&MaterialPropertyBlock_GetArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.MaterialPropertyBlock::GetFloatArrayImplList",
     Fn(&MaterialPropertyBlock_GetArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.MaterialPropertyBlock::GetVectorArrayImplList",
     Fn(&MaterialPropertyBlock_GetArrayImplList<kShaderPropVector>)},
    {"SorviEngine.MaterialPropertyBlock::GetMatrixArrayImplList",
     Fn(&MaterialPropertyBlock_GetArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.Shader::Find", Fn(&Shader_Find)},
    {"SorviEngine.Shader::FindBuiltin", Fn(&Shader_FindBuiltin)},
    {"SorviEngine.Shader::get_globalMaximumLOD", Fn(&Shader_get_globalMaximumLOD)},
    {"SorviEngine.Shader::set_globalMaximumLOD", Fn(&Shader_set_globalMaximumLOD)},
    {"SorviEngine.Shader::SetGlobalIntImpl", Fn(&Shader_SetGlobalIntImpl)},
    {"SorviEngine.Shader::INTERNAL_CALL_SetGlobalVectorImpl", Fn(&Shader_INTERNAL_CALL_SetGlobalVectorImpl)},
    {"SorviEngine.Shader::INTERNAL_CALL_SetGlobalColorImpl", Fn(&Shader_INTERNAL_CALL_SetGlobalVectorImpl)},
    {"SorviEngine.Shader::INTERNAL_CALL_SetGlobalMatrixImpl", Fn(&Shader_INTERNAL_CALL_SetGlobalMatrixImpl)},
    {"SorviEngine.Shader::SetGlobalBuffer", Fn(&Shader_SetGlobalBuffer)},
    {"SorviEngine.Shader::GetGlobalIntImpl", Fn(&Shader_GetGlobalIntImpl)},
    {"SorviEngine.Shader::INTERNAL_CALL_GetGlobalVectorImpl", Fn(&Shader_INTERNAL_CALL_GetGlobalVectorImpl)},
    {"SorviEngine.Shader::INTERNAL_CALL_GetGlobalColorImpl", Fn(&Shader_INTERNAL_CALL_GetGlobalVectorImpl)},
    {"SorviEngine.Shader::INTERNAL_CALL_GetGlobalMatrixImpl", Fn(&Shader_INTERNAL_CALL_GetGlobalMatrixImpl)},
    {"SorviEngine.Shader::get_isSupported", Fn(&Shader_get_isSupported)},
    {"SorviEngine.Shader::get_maximumLOD", Fn(&Shader_get_maximumLOD)},
    {"SorviEngine.Shader::set_maximumLOD", Fn(&Shader_set_maximumLOD)},
    {"SorviEngine.Shader::get_renderQueue", Fn(&Shader_get_renderQueue)},
    {"SorviEngine.Shader::get_disableBatching", Fn(&Shader_get_disableBatching)},
    {"SorviEngine.MaterialPropertyBlock::SetBufferImpl", Fn(&MaterialPropertyBlock_SetBufferImpl)},
    {"SorviEngine.Material::Internal_CreateWithShader", Fn(&Material_Internal_CreateWithShader)},
    {"SorviEngine.Material::Internal_CreateWithMaterial", Fn(&Material_Internal_CreateWithMaterial)},
    {"SorviEngine.Material::Internal_CreateWithString", Fn(&Material_Internal_CreateWithString)},
    {"SorviEngine.Material::get_shader", Fn(&Material_get_shader)},
    {"SorviEngine.Material::set_shader", Fn(&Material_set_shader)},
    {"SorviEngine.Material::SetFloatImpl", Fn(&Material_SetFloatImpl)},
    {"SorviEngine.Material::SetIntImpl", Fn(&Material_SetIntImpl)},
    {"SorviEngine.Material::INTERNAL_CALL_SetColorImpl", Fn(&Material_INTERNAL_CALL_SetColorImpl)},
    {"SorviEngine.Material::INTERNAL_CALL_SetVectorImpl", Fn(&Material_INTERNAL_CALL_SetColorImpl)},
    {"SorviEngine.Material::INTERNAL_CALL_SetMatrixImpl", Fn(&Material_INTERNAL_CALL_SetMatrixImpl)},
    {"SorviEngine.Material::SetTextureImpl", Fn(&Material_SetTextureImpl)},
    {"SorviEngine.Material::SetBufferImpl", Fn(&Material_SetBufferImpl)},
    {"SorviEngine.Material::GetFloatImpl", Fn(&Material_GetFloatImpl)},
    {"SorviEngine.Material::GetIntImpl", Fn(&Material_GetIntImpl)},
    {"SorviEngine.Material::INTERNAL_CALL_GetColorImpl", Fn(&Material_INTERNAL_CALL_GetColorImpl)},
    {"SorviEngine.Material::INTERNAL_CALL_GetVectorImpl", Fn(&Material_INTERNAL_CALL_GetColorImpl)},
    {"SorviEngine.Material::INTERNAL_CALL_GetMatrixImpl", Fn(&Material_INTERNAL_CALL_GetMatrixImpl)},
    {"SorviEngine.Material::GetTextureImpl", Fn(&Material_GetTextureImpl)},
    {"SorviEngine.Material::SetFloatArrayImpl", Fn(&Material_SetArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.Material::SetVectorArrayImpl", Fn(&Material_SetArrayImpl<kShaderPropVector>)},
    {"SorviEngine.Material::SetColorArrayImpl", Fn(&Material_SetArrayImpl<kShaderPropVector>)},
    {"SorviEngine.Material::SetMatrixArrayImpl", Fn(&Material_SetArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.Material::SetFloatArrayImplList", Fn(&Material_SetArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.Material::SetVectorArrayImplList", Fn(&Material_SetArrayImplList<kShaderPropVector>)},
    {"SorviEngine.Material::SetColorArrayImplList", Fn(&Material_SetArrayImplList<kShaderPropVector>)},
    {"SorviEngine.Material::SetMatrixArrayImplList", Fn(&Material_SetArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.Material::GetFloatArrayImpl", Fn(&Material_GetArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.Material::GetVectorArrayImpl", Fn(&Material_GetArrayImpl<kShaderPropVector>)},
    {"SorviEngine.Material::GetColorArrayImpl", Fn(&Material_GetColorArrayImpl)},
    {"SorviEngine.Material::GetMatrixArrayImpl", Fn(&Material_GetArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.Material::GetFloatArrayImplList", Fn(&Material_GetArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.Material::GetVectorArrayImplList", Fn(&Material_GetArrayImplList<kShaderPropVector>)},
    {"SorviEngine.Material::GetColorArrayImplList", Fn(&Material_GetColorArrayImplList)},
    {"SorviEngine.Material::GetMatrixArrayImplList", Fn(&Material_GetArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.Material::INTERNAL_CALL_GetTextureScaleAndOffsetImpl",
     Fn(&Material_INTERNAL_CALL_GetTextureScaleAndOffsetImpl)},
    {"SorviEngine.Material::INTERNAL_CALL_SetTextureOffsetImpl", Fn(&Material_INTERNAL_CALL_SetTextureOffsetImpl)},
    {"SorviEngine.Material::INTERNAL_CALL_SetTextureScaleImpl", Fn(&Material_INTERNAL_CALL_SetTextureScaleImpl)},
    {"SorviEngine.Material::HasProperty", Fn(&Material_HasProperty)},
    {"SorviEngine.Material::GetTag", Fn(&Material_GetTag)},
    {"SorviEngine.Material::SetOverrideTag", Fn(&Material_SetOverrideTag)},
    {"SorviEngine.Material::Lerp", Fn(&Material_Lerp)},
    {"SorviEngine.Material::get_passCount", Fn(&Material_get_passCount)},
    {"SorviEngine.Material::SetPass", Fn(&Material_SetPass)},
    {"SorviEngine.Material::GetPassName", Fn(&Material_GetPassName)},
    {"SorviEngine.Material::FindPass", Fn(&Material_FindPass)},
    {"SorviEngine.Material::get_renderQueue", Fn(&Material_get_renderQueue)},
    {"SorviEngine.Material::set_renderQueue", Fn(&Material_set_renderQueue)},
    {"SorviEngine.Material::CopyPropertiesFromMaterial", Fn(&Material_CopyPropertiesFromMaterial)},
    {"SorviEngine.Material::EnableKeyword", Fn(&Material_EnableKeyword)},
    {"SorviEngine.Material::DisableKeyword", Fn(&Material_DisableKeyword)},
    {"SorviEngine.Material::IsKeywordEnabled", Fn(&Material_IsKeywordEnabled)},
    {"SorviEngine.Material::get_shaderKeywords", Fn(&Material_get_shaderKeywords)},
    {"SorviEngine.Material::set_shaderKeywords", Fn(&Material_set_shaderKeywords)},
    {"SorviEngine.Material::get_globalIlluminationFlags", Fn(&Material_get_globalIlluminationFlags)},
    {"SorviEngine.Material::set_globalIlluminationFlags", Fn(&Material_set_globalIlluminationFlags)},
    {"SorviEngine.Material::get_enableInstancing", Fn(&Material_get_enableInstancing)},
    {"SorviEngine.Material::set_enableInstancing", Fn(&Material_set_enableInstancing)},
};

// The bindings as the null-ended pair of tables the core binding list takes.
struct BindingTables
{
    // Derived from the table, so a new row in kBindings is picked up without changing a number.
    static constexpr size_t kCount = sizeof(kBindings) / sizeof(kBindings[0]);
    // The extra slot is never written by the constructor, and the empty braces set it to null,
    // which ends the list. The functions array is closed in the same way.
    const char* names[kCount + 1] = {};
    const void* functions[kCount + 1] = {};
    // Splits the rows into two parallel arrays, so names[i] and functions[i] come from the same
    // row.
    BindingTables()
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            names[i] = kBindings[i].name;
            functions[i] = kBindings[i].function;
        }
    }
};
} // namespace

void ProvideShaderPropertyBindings()
{
    // Static, so the tables are built once, on the first call, and the pointers handed over stay
    // valid after this function returns.
    static const BindingTables tables;
    ProvideCoreBindingFunctions(tables.names, tables.functions);
}
