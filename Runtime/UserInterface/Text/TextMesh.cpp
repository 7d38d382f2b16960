/*
 * Builds a text's scene mesh from a generated text and gives it to the game object's MeshRenderer.
 * Loading an active object first connects mesh and material in SetupMeshRenderer, then fills the
 * mesh in UpdateMesh; setters repeat only the second step, and only when a value changes. The
 * layout comes from GetGeneratedText, and the component's own mesh receives a scaled and moved
 * copy of it.
 */
#include "Runtime/UserInterface/Text/TextMesh.h"

#include <cstring>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"

namespace
{
void SetupOnComponentAdded(Object* receiver, int, MessagePayload&)
{
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}

void InitializeTextMeshClass()
{
    // Adding a component later runs the setup again, so a renderer that arrives after the text
    // still gets its mesh and material.
    GetMessageDispatchTable().SetMessageHandler(TypeOf<TextMesh>(), kOnDidAddComponent, &SetupOnComponentAdded,
                                                TypeOf<Component>());
}

// A component without a game object counts as inactive, which lets SetupMeshRenderer use
// GetGameObject() without a null check of its own.
bool ActiveInHierarchy(const Component& component)
{
    GameObject* go = component.GetGameObject();
    return go != nullptr && go->IsActiveInHierarchy();
}
} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Text(kMemString) {}

// The mesh and the rebuild count are not stored; the mesh is built again after loading.
template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    StoredColor32 stored{m_Color};
    transfer.Transfer(stored, "m_Color");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void TextMesh::Reset()
{
    Super::Reset();
    // Only these layout fields return to their defaults here; text, font, colour, font size, style
    // and the rich text flag keep their values.
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_Anchor = m_Alignment = 0;
    m_TabSize = 4.0f;
}

// The component owns the mesh it made in GetMesh, so it destroys it here. The reference resolves
// to null when no mesh was made.
void TextMesh::BeforeDestroy()
{
    if (Mesh* mesh = m_Mesh.Resolve())
        DestroyObjectInstance(mesh);
    m_Mesh = PPtr<Mesh>();
    Super::BeforeDestroy();
}

void TextMesh::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (!ActiveInHierarchy(*this))
        return;
    SetupMeshRenderer();
    UpdateMesh();
}

// Makes the mesh on first use and again if the old one no longer resolves, so callers need no null
// check.
Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = m_Mesh.Resolve())
        return mesh;
    Mesh* mesh = Object::Produce<Mesh>(0, kMemBaseObject);
    mesh->Reset();
    mesh->OnCreatedOrLoaded(kAwakeModeCloned);
    mesh->SetHideFlags(61);
    m_Mesh = PPtr<Mesh>(mesh);
    return mesh;
}

// Falls back to the default font when no font is set or the reference does not resolve. The result
// can still be null, which both callers check.
Font* TextMesh::GetFont() const
{
    Font* font = m_Font.Resolve();
    return font != nullptr ? font : GetDefaultFont();
}

// Rebuilds the mesh whether or not the object is active. Without a font or a generated mesh it
// returns early, leaving the old contents and the rebuild count as they were.
void TextMesh::UpdateMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    if (font == nullptr)
        return;
    DynamicArray<uint16_t> text{kMemUTF16String};
    ConvertUTF8StringToUTF16(m_Text, text);
    // Character size and z offset are not part of the key, because they only enter the matrix
    // below; changing them asks for the same layout again. The key points into the local text
    // buffer, which has to live through the call.
    GeneratedTextKey key;
    key.text = text.Data();
    key.length = text.Size();
    key.font = &font->GetImpl();
    key.anchor = m_Anchor;
    key.alignment = m_Alignment;
    key.tabSize = m_TabSize;
    key.lineSpacing = m_LineSpacing;
    key.richText = m_RichText;
    key.color = m_Color;
    key.fontSize = m_FontSize;
    key.fontStyle = m_FontStyle;
    GeneratedText* generated = GetGeneratedText(key);
    if (generated == nullptr || generated->GetMesh() == nullptr)
        return;
    const float w = generated->GetWidth(), h = generated->GetHeight();
    Vector2f origin = generated->GetAnchoredOffset(Rectf(0, 0, -w, 2 * h));
    // TextMeshGenerator puts centred lines around x 0 and right-aligned ones to the left of it.
    // For a width of 40 the origin moves by 20 or 40 to make up for that.
    if (m_Alignment == 1)
        origin.x += w / 2;
    else if (m_Alignment == 2)
        origin.x += w;
    // The origin is multiplied by k because the translation is set before the scale. With
    // character size 2 and pixel scale 0.1, k is 0.2 and an origin x of 20 becomes 4. The y scale
    // is negative since the layout has y down; m_OffsetZ is used unscaled.
    const float k = m_CharacterSize * font->GetImpl().GetPixelScale();
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(k * origin.x, k * origin.y, m_OffsetZ));
    matrix.Scale(Vector3f(k, -k, k));
    mesh->CopyTransformed(*generated->GetMesh(), matrix);
    AABB bounds;
    TransformAABB(generated->GetMesh()->GetBounds(), matrix, bounds);
    mesh->SetBounds(bounds);
    ++m_RebuildCount;
    if (GameObject* go = GetGameObject())
        if (MeshRenderer* renderer = go->FindComponent<MeshRenderer>())
            renderer->SetMesh(mesh);
}

void TextMesh::SetupMeshRenderer()
{
    if (!ActiveInHierarchy(*this))
        return;
    MeshRenderer* renderer = GetGameObject()->FindComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    renderer->SetMesh(GetMesh());
    // Only an empty first slot gets the font's material, so a material already assigned there is
    // kept.
    if (renderer->GetMaterialCount() > 0 && renderer->GetMaterial(0).IsNull())
    {
        Font* font = GetFont();
        Material* material = font != nullptr ? font->GetMaterial() : nullptr;
        if (material != nullptr)
            renderer->SetMaterialAtIndex(material->GetInstanceID(), 0);
    }
}

void TextMesh::UpdateAllTextMeshes()
{
    DynamicArray<Object*> meshes{kMemTempAlloc};
    Object::FindObjectsOfType(TypeOf<TextMesh>(), meshes);
    // Calls UpdateMesh directly, because no field has changed and the setters would return early.
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->UpdateMesh();
}

// The field is passed by reference and must belong to this object. A NaN never equals itself, so
// setting one rebuilds each time.
template <class T> void TextMesh::SetAndRebuild(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    UpdateMesh();
}

void TextMesh::SetText(const char* text)
{
    // The text must not be null. Comparing lengths first keeps memcmp within both strings.
    if (std::strlen(text) == m_Text.Length() && std::memcmp(text, m_Text.CStr(), m_Text.Length()) == 0)
        return;
    m_Text = text;
    UpdateMesh();
}

void TextMesh::SetFont(Font* font)
{
    SetAndRebuild(m_Font, PPtr<Font>(font));
}
void TextMesh::SetFontSize(int32_t size)
{
    SetAndRebuild(m_FontSize, size);
}
void TextMesh::SetFontStyle(int32_t style)
{
    SetAndRebuild(m_FontStyle, style);
}
void TextMesh::SetAlignment(int16_t alignment)
{
    SetAndRebuild(m_Alignment, alignment);
}
void TextMesh::SetAnchor(int16_t anchor)
{
    SetAndRebuild(m_Anchor, anchor);
}
void TextMesh::SetOffsetZ(float offset)
{
    SetAndRebuild(m_OffsetZ, offset);
}
void TextMesh::SetCharacterSize(float size)
{
    SetAndRebuild(m_CharacterSize, size);
}
void TextMesh::SetLineSpacing(float spacing)
{
    SetAndRebuild(m_LineSpacing, spacing);
}
void TextMesh::SetTabSize(float size)
{
    SetAndRebuild(m_TabSize, size);
}
void TextMesh::SetRichText(bool on)
{
    SetAndRebuild(m_RichText, on);
}
void TextMesh::SetColor(ColorRGBA32 color)
{
    SetAndRebuild(m_Color, color);
}

// The mesh stays as it was until something calls UpdateMesh. Calling SetText afterwards with the
// same string does not, since it compares equal.
void TextMesh::SetStoredFields(const char* text, int16_t anchor, float characterSize, ColorRGBA32 color)
{
    m_Text = text;
    m_Anchor = anchor;
    m_CharacterSize = characterSize;
    m_Color = color;
}

void TextMesh::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{102, "TextMesh", "TextRenderingPrivate"};
    info.facts.families = kFamilyTextMeshes;
    // A text and a mesh filter would both supply the mesh of the same renderer, so they are
    // declared as conflicting.
    info.facts.conflictsWith = kFamilyMeshFilters;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.requiredComponents[1] = TypeOf<MeshRenderer>();
    info.initCallback = &InitializeTextMeshClass;
    RegisterObjectClass<TextMesh>(registry, info);
}
