/*
 * Lays texts out into meshes and hands the same record back while the same settings keep being
 * asked for. A request is normalised for its font, then compared with the stored records in turn;
 * a miss copies the settings into a new record, runs the text mesh generator and keeps the mesh,
 * text rectangle and cursor positions. Placement and cursor queries work from those stored results
 * and a rectangle given by the caller. Each request stamps its record with the rendered frame, and
 * the purge deletes by that stamp, so a returned pointer must not be kept across a purge or a
 * drop.
 */
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/TextMeshGenerator.h"

namespace
{
// Owns the records. It holds pointers, so growth of the vector does not move a record that a
// caller is still using.
std::vector<GeneratedText*> s_Cache;
bool s_ReportedNoFont = false;
// Records older than this many rendered frames are purged.
constexpr int32_t kMaxUnusedFrames = 5;

int32_t AnchorColumn(int32_t anchor)
{
    return anchor % 3;
}

// Halves round upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
float PixelRound(float v, bool pixelCorrect)
{
    return pixelCorrect ? std::floor(v + 0.5f) : v;
}

Mesh* CreateTextMeshObject()
{
    Mesh* mesh = Object::Produce<Mesh>(0, kMemBaseObject);
    mesh->Reset();
    mesh->OnCreatedOrLoaded(kAwakeModeCloned);
    mesh->SetHideFlags(61);
    return mesh;
}
} // namespace

int32_t CurrentRenderedFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetRenderedFrameCount() : 0;
}

uint32_t GetTextVertexFormat()
{
    return kTextVertexChannels;
}

// The mesh is looked up through its PPtr because it may already have been destroyed before the
// record.
GeneratedText::~GeneratedText()
{
    if (Mesh* mesh = m_Mesh.Resolve())
        DestroyObjectInstance(mesh);
}

Mesh* GeneratedText::GetMesh() const
{
    return m_Mesh.Resolve();
}

// Expects a key already normalised by GetGeneratedText. Anchor 9 accepts a record of whatever
// anchor and alignment, and floats must be exactly equal. The length is compared before the
// characters, so std::equal cannot read past the end of the key's text.
bool GeneratedText::Matches(const GeneratedTextKey& key, int32_t fontID) const
{
    return m_Font.GetInstanceID() == fontID &&
           (key.anchor == 9 || (key.anchor == m_Anchor && key.alignment == m_Alignment)) &&
           key.wrapWidth == m_WrapWidth && key.tabSize == m_TabSize && key.lineSpacing == m_LineSpacing &&
           key.fontSize == m_FontSize && key.pixelsPerUnit == m_PixelsPerUnit && key.fontStyle == m_FontStyle &&
           key.richText == m_RichText && key.pixelCorrect == m_PixelCorrect && key.color == m_Color &&
           key.length == m_Text.size() && std::equal(m_Text.begin(), m_Text.end(), key.text);
}

GeneratedText* GetGeneratedText(const GeneratedTextKey& request)
{
    GeneratedTextKey key = request;
    Font* font = key.font != nullptr ? &key.font->GetOwner() : GetDefaultFont();
    if (font == nullptr)
    {
        if (!s_ReportedNoFont)
            ErrorString("No font to lay text out with: the default font \"Arial.ttf\" is missing.");
        s_ReportedNoFont = true;
        return nullptr;
    }
    bool warn = false;
    if (!font->IsDynamic())
    {
        warn = key.fontSize != 0 || key.fontStyle != 0;
        // Size and style have no effect on a non-dynamic font, so zeroing them lets requests that
        // differ only there share one record.
        key.fontSize = key.fontStyle = 0;
    }
    else
        key.fontSize = std::min(key.fontSize, kMaxFontSize);
    // The column is resolved before the lookup, so anchor 5 with alignment 3 (5 % 3 = 2) finds the
    // same record as anchor 5 with alignment 2.
    if (key.alignment == 3 && key.anchor >= 0 && key.anchor <= 8)
        key.alignment = AnchorColumn(key.anchor);
    const int32_t fontID = font->GetInstanceID();
    for (GeneratedText* record : s_Cache)
        if (record->Matches(key, fontID))
        {
            record->m_LastUsedFrame = CurrentRenderedFrame();
            return record;
        }
    // Warned about on a miss only, otherwise a text drawn from the cache would log again on each
    // request.
    if (warn)
        WarningStringObject("Font size and style overrides are only supported for dynamic fonts.", font);
    GeneratedText* record = new GeneratedText();
    record->m_Font = PPtr<Font>(font);
    // A record needs a real anchor for placement, so "any" is stored as 0, the upper left.
    record->m_Anchor = key.anchor == 9 ? 0 : key.anchor;
    record->m_PixelCorrect = key.pixelCorrect;
    record->m_WrapWidth = key.wrapWidth;
    record->m_Alignment = key.alignment;
    record->m_LineSpacing = key.lineSpacing;
    record->m_TabSize = key.tabSize;
    record->m_RichText = key.richText;
    record->m_FontSize = key.fontSize;
    record->m_PixelsPerUnit = key.pixelsPerUnit;
    record->m_FontStyle = key.fontStyle;
    record->m_Color = key.color;
    // The record keeps its own copy, as later lookups compare against it after the caller's buffer
    // may be gone.
    record->m_Text.assign(key.text, key.text + key.length);
    record->Generate();
    record->m_LastUsedFrame = CurrentRenderedFrame();
    s_Cache.push_back(record);
    return record;
}

void GeneratedText::Generate()
{
    Font* font = m_Font.Resolve();
    if (font == nullptr)
        return;
    const size_t characters = std::min<size_t>(m_Text.size(), size_t(kMaxTextCharacters));
    DynamicArray<UIVertex> vertices{kMemDynamicArray};
    // Four vertices per character plus one spare quad: three characters get 16 vertices.
    vertices.Resize((characters + 1) * 4);
    TextMeshSettings settings;
    settings.text = m_Text.data();
    settings.length = m_Text.size();
    settings.font = &font->GetImpl();
    settings.color = m_Color;
    settings.size = m_FontSize;
    settings.maxWidth = m_WrapWidth;
    settings.maxHeight = FLT_MAX;
    settings.richText = m_RichText;
    settings.style = m_FontStyle;
    settings.lineSpacing = m_LineSpacing;
    settings.alignment = m_Alignment;
    settings.tabSize = int32_t(m_TabSize);
    settings.pixelRounding = m_PixelCorrect;
    settings.pixelsPerUnit = m_PixelsPerUnit;
    settings.swizzleColors = true;
    TextMeshGenerator generator(settings, vertices);
    generator.Prepare();
    // Six indices make the two triangles of a quad. A negative limit is raised to 0 first, since
    // converting it to size_t would give a huge reservation.
    generator.ReserveSlot0(size_t(std::max(generator.GetCharacterLimit(), 0)) * 6);
    int32_t overrides = 0;
    generator.Generate(overrides);
    m_Rect = generator.GetTextRect();
    Mesh* mesh = m_Mesh.Resolve();
    if (mesh == nullptr)
        m_Mesh = PPtr<Mesh>(mesh = CreateTextMeshObject());
    else
        mesh->Clear(true);
    // 65532 is 16383 quads of four vertices, so the cut falls between quads and the vertex numbers
    // stay within 16 bits.
    const size_t count = std::min<size_t>(vertices.Size(), 65532);
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<float> uvs(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        positions[i] = vertices[i].position;
        colors[i] = vertices[i].color;
        uvs[i * 2] = vertices[i].uv0.x;
        uvs[i * 2 + 1] = vertices[i].uv0.y;
    }
    mesh->SetVertices(positions.data(), count);
    mesh->SetColors32(colors.data(), count);
    mesh->SetUV(0, uvs.data(), 2, count);
    // The submeshes must exist before indices are assigned to them. A slot without indices keeps
    // its empty submesh, so submesh numbers go on matching material slots.
    mesh->SetSubMeshCount(size_t(generator.GetMaterialCount()), false);
    for (int slot = 0; slot < generator.GetMaterialCount(); ++slot)
    {
        const std::vector<uint16_t>& indices = generator.GetIndices(slot);
        if (!indices.empty())
            mesh->SetIndices16(indices.data(), indices.size(), slot, kPrimitiveTriangles, false);
    }
    const Rectf& r = m_Rect;
    // The box is given as centre and half size: x 10 with width 40 becomes centre 30 and extent
    // 20. Depth is zero because the text is flat.
    mesh->SetBounds(
        AABB(Vector3f((2 * r.x + r.width) / 2, (2 * r.y + r.height) / 2, 0), Vector3f(r.width / 2, r.height / 2, 0)));
    mesh->SetChannelsDirty(true, false);
    m_Cursors = generator.GetCursorPositions();
}

// Anchors count row by row, so 7 is column 1 of row 2. Only y takes the text's size into account:
// for a rectangle at y 10 of height 100 and a text of height 20, the rows give 10, 50 and 90. An
// anchor outside 0 to 8 gives no offset.
Vector2f GeneratedText::GetAnchoredOffset(const Rectf& rect) const
{
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0, 0);
    const float h = m_Rect.height;
    const int32_t column = m_Anchor % 3, row = m_Anchor / 3;
    const float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width / 2 : rect.x + rect.width;
    const float y = row == 0 ? rect.y : row == 1 ? (rect.y + rect.height + rect.y - h) / 2 : rect.y + rect.height - h;
    return Vector2f(PixelRound(x, m_PixelCorrect), PixelRound(y, m_PixelCorrect));
}

Vector2f GeneratedText::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    // The length itself is a valid index: it is the position after the last character.
    index = std::clamp(index, 0, int32_t(m_Text.size()));
    // Index 16383 is the first whose quad would pass the 16-bit vertex range (16383 * 4 + 4 =
    // 65536). The clamp below then also keeps the index within the stored cursors.
    if (int64_t(index) * 4 + 4 > 65535)
        index = kMaxTextCharacters;
    const Vector2f offset = GetAnchoredOffset(rect);
    if (m_Cursors.empty())
        return offset;
    const Vector2f& cursor = m_Cursors[size_t(std::min<int32_t>(index, int32_t(m_Cursors.size()) - 1))];
    return Vector2f(cursor.x + offset.x, cursor.y + offset.y);
}

// Binary search over the cursors, which must be ordered by row and then by x. The row is settled
// first; within it, the borders lie halfway between neighbouring cursors, so with cursors at x 10,
// 20 and 32 a point at 16 gives the one at 20.
int32_t GeneratedText::GetCursorIndex(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f offset = GetAnchoredOffset(rect);
    const float px = point.x - offset.x, py = point.y - offset.y;
    const Font* font = m_Font.Resolve();
    float L = font != nullptr ? font->GetLineSpacing() : 0.0f;
    // The font's spacing holds for its own size and is scaled to the requested one: 18 at size 16
    // becomes 36 at size 32. The cap is the one GetGeneratedText applies.
    if (font != nullptr && m_FontSize != 0 && font->GetFontSize() != 0)
        L = L * float(std::min(m_FontSize, kMaxFontSize)) / float(font->GetFontSize());
    L = PixelRound(L, m_PixelCorrect);
    const int32_t n = int32_t(m_Cursors.size());
    if (n == 0)
        return 0;
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        const Vector2f& c = m_Cursors[size_t(mid)];
        // A row reaches from its cursor's y up to, but not including, y + L: with y 20 and L 18,
        // 38 belongs to a later row.
        if (py - L >= c.y)
            lo = mid + 1;
        else if (py < c.y)
            hi = mid - 1;
        else
        {
            const Vector2f& nextCursor = m_Cursors[size_t(std::min(mid + 1, n - 1))];
            // A neighbour on another row must not set a border here, so a far-away x takes its
            // place. The previous neighbour below is handled the same way.
            const float nextX = nextCursor.y == c.y ? nextCursor.x : 10000.0f;
            if (px > (c.x + nextX) / 2)
            {
                lo = mid + 1;
                continue;
            }
            const Vector2f& previous = m_Cursors[size_t(std::max(mid - 1, 0))];
            const float previousX = previous.y == c.y ? previous.x : -10000.0f;
            if (px < (previousX + c.x) / 2)
                hi = mid - 1;
            else
                return mid;
        }
    }
    // Without an exact hit, hi is the last cursor before the point, or -1 when the point lies
    // before all of them.
    return hi >= 0 ? hi : 0;
}

void DropAllGeneratedTexts()
{
    std::vector<GeneratedText*> records;
    // The list is emptied before the deletions, so it never holds a pointer to a deleted record.
    records.swap(s_Cache);
    for (GeneratedText* record : records)
        delete record;
}

void PurgeUnusedGeneratedTexts()
{
    const int32_t frame = CurrentRenderedFrame();
    // Walking backwards keeps the indices still to be visited valid after an erase. A record last
    // used in frame 10 survives frame 15 and is deleted in frame 16.
    for (size_t i = s_Cache.size(); i-- > 0;)
        if (frame - s_Cache[i]->m_LastUsedFrame > kMaxUnusedFrames)
        {
            delete s_Cache[i];
            s_Cache.erase(s_Cache.begin() + std::ptrdiff_t(i));
        }
}

size_t GetGeneratedTextCount()
{
    return s_Cache.size();
}
