/*
 * Keeps a stack of nested clip rectangles and derives from the innermost one, together with the
 * GUI matrix, the mouse position, whether the mouse is inside the clip, and the device's
 * projection. BeginOnGUI saves the absolute mouse position and pushes a huge root entry, Push and
 * Pop change the top, and EndOnGUI removes the root and writes the absolute position back. A
 * change of the top or of the matrix goes through Apply, which rewrites the event's mouse fields
 * and calls LoadDevice on a repaint. In between, the event holds clip-relative coordinates, so
 * BeginOnGUI must be given an event whose position is absolute.
 */
#include "Runtime/IMGUI/GUIClipStack.h"

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Shell/Loop/InputEventRecord.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
constexpr int32_t kRepaint = 7;
constexpr int32_t kScrollWheel = 6;
constexpr int32_t kIgnore = 11;
constexpr int32_t kUsed = 12;

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    InvertMatrix4x4Full(m, out);
    return out;
}

bool Inside(const Rectf& r, const Vector2f& p)
{
    // Right and bottom edges are outside, so two clips sharing an edge never both hold the mouse,
    // and a clip of zero width or height holds nothing.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

float ColumnLength(const Matrix4x4f& m, int column)
{
    return std::sqrt(m.Get(0, column) * m.Get(0, column) + m.Get(1, column) * m.Get(1, column) +
                     m.Get(2, column) * m.Get(2, column));
}
} // namespace

Vector2f ProjectGUIPoint(const Matrix4x4f& m, const Vector2f& p)
{
    // The point has z = 0, so the matrix's third column drops out; elements run column by column,
    // with the translation in m[12] and m[13].
    const float x = m[0] * p.x + m[4] * p.y + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    // Written as a negated comparison so that a NaN w also ends up at (0, 0).
    if (!(std::fabs(w) > 1e-7f))
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect, const Matrix4x4f& transform)
{
    Matrix4x4f m = Identity();
    const float inf = std::numeric_limits<float>::infinity();
    // 0.0625 is 1/16 and 0.875 is 14/16. For x = 100 and width = 200 the scale is 0.004375 and the
    // offset -0.375, so 100 maps to 0.0625 and 300 to 0.9375.
    m[0] = rect.width > 0.0f ? 0.875f / rect.width : inf;
    m[5] = rect.height > 0.0f ? 0.875f / rect.height : inf;
    m[12] = 0.0625f - rect.x * m[0];
    m[13] = 0.0625f - rect.y * m[5];
    m[10] = 0.0f;
    m[14] = 1.0f;
    m[15] = 1.0f;
    return Multiply(m, transform);
}

void SetGUIClipTextureMatrix(const Rectf& rect, const Matrix4x4f& transform)
{
    GfxDevice* device = GetGfxDevice();
    int32_t index = -1;
    if (device == nullptr || !FindBuiltinMatrix("sorvi_GUIClipTextureMatrix", &index))
        return;
    device->GetBuiltinParamValues().matrices[index] = CalculateGUIClipTextureMatrix(rect, transform);
}

GUIClipStack::GUIClipStack()
{
    m_GUIMatrix = m_InverseGUIMatrix = m_Matrix = m_InverseMatrix = Identity();
}

void GUIClipStack::BeginOnGUI(InputEventRecord& event)
{
    m_AbsoluteMousePosition = Vector2f(event.position[0], event.position[1]);
    // The event only carries the movement, so the previous position is rebuilt here; Apply needs
    // it to express the movement in clip coordinates.
    m_AbsoluteLastMousePosition = Vector2f(event.position[0] - event.delta[0], event.position[1] - event.delta[1]);
    m_Matrix = m_InverseMatrix = m_GUIMatrix = m_InverseGUIMatrix = Identity();
    m_Entries.clear();
    GUIClipEntry root;
    // The root spans -10000 to 30000 on both axes, and its scroll offset of 10000 cancels the
    // corner, so a rect pushed at (10, 20) starts at absolute (10, 20).
    root.screenRect = root.physicalRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    root.scrollOffset = Vector2f(10000.0f, 10000.0f);
    root.globalScrollOffset = root.renderOffset = Vector2f(0.0f, 0.0f);
    root.matrix = root.clipTextureTransform = Identity();
    m_Entries.push_back(root);
    Apply(event, m_Entries.back());
}

void GUIClipStack::EndOnGUI(InputEventRecord& event)
{
    // Just the root should be left here. An ignored or used event may end with an unbalanced stack
    // without an error.
    if (m_Entries.size() != 1 && event.type != kIgnore && event.type != kUsed)
    {
        if (m_Entries.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // Takes off one entry only; after an unbalanced call the others stay until the next BeginOnGUI
    // clears them.
    if (!m_Entries.empty())
        m_Entries.pop_back();
    event.position[0] = m_AbsoluteMousePosition.x;
    event.position[1] = m_AbsoluteMousePosition.y;
    event.delta[0] = m_AbsoluteMousePosition.x - m_AbsoluteLastMousePosition.x;
    event.delta[1] = m_AbsoluteMousePosition.y - m_AbsoluteLastMousePosition.y;
}

void GUIClipStack::Push(InputEventRecord& event, const Rectf& r, Vector2f s, const Vector2f& o, bool resetOffset)
{
    if (m_Entries.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    // A reference into the vector, so it must not be read after the push_back below, which can
    // move the entries.
    const GUIClipEntry& p = m_Entries.back();
    float x0 = r.x + p.physicalRect.x + p.scrollOffset.x;
    float y0 = r.y + p.physicalRect.y + p.scrollOffset.y;
    float x1 = r.x + r.width + p.physicalRect.x + p.scrollOffset.x;
    float y1 = r.y + r.height + p.physicalRect.y + p.scrollOffset.y;
    // Cutting the left or top edge moves the corner, so the scroll offset takes up the difference
    // and the content stays put. With the parent at x = 100 and x0 = 70, s.x drops by 30 and x0
    // becomes 100; the content origin is still 70 for an s.x that was 0.
    if (x0 < p.physicalRect.x)
    {
        s.x += x0 - p.physicalRect.x;
        x0 = p.physicalRect.x;
    }
    if (y0 < p.physicalRect.y)
    {
        s.y += y0 - p.physicalRect.y;
        y0 = p.physicalRect.y;
    }
    x1 = std::fmin(x1, p.physicalRect.x + p.physicalRect.width);
    y1 = std::fmin(y1, p.physicalRect.y + p.physicalRect.height);
    // A rect wholly beyond the parent has x1 below x0; the fmax turns that into zero size instead
    // of a negative one.
    Rectf physical(x0, y0, std::fmax(x1, x0) - x0, std::fmax(y1, y0) - y0);
    GUIClipEntry entry;
    if (!resetOffset)
    {
        entry.scrollOffset = s;
        entry.globalScrollOffset = p.globalScrollOffset + s;
        entry.renderOffset = p.renderOffset + o;
    }
    else
    {
        // The small addend keeps a scale of 0 from dividing by zero.
        const float sx = m_GUIMatrix[0] + 1e-6f;
        const float sy = m_GUIMatrix[5] + 1e-6f;
        // Shrinks the rect around its centre. At a scale of 2, x = 100 and width = 200 become
        // about 150 and 100, with the centre still at 200. The position must be moved first, as it
        // uses the unscaled size.
        physical.x += (1.0f - 1.0f / sx) * physical.width / 2.0f;
        physical.y += (1.0f - 1.0f / sy) * physical.height / 2.0f;
        physical.width /= sx;
        physical.height /= sy;
        // Replaces the caller's scroll offset, including what the cutting above added to it, with
        // the GUI matrix's translation.
        s = Vector2f(m_GUIMatrix[12] / sx, m_GUIMatrix[13] / sy);
        entry.scrollOffset = s;
        entry.globalScrollOffset = p.globalScrollOffset + s;
        entry.renderOffset = Vector2f(physical.x, physical.y) + s + o;
    }
    entry.screenRect = r;
    entry.physicalRect = physical;
    entry.matrix = entry.clipTextureTransform = Identity();
    m_Entries.push_back(entry);
    Apply(event, m_Entries.back());
}

void GUIClipStack::Pop(InputEventRecord& event)
{
    // The root can't be popped here; only EndOnGUI removes it.
    if (m_Entries.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Entries.pop_back();
    Apply(event, m_Entries.back());
}

void GUIClipStack::Reapply(InputEventRecord& event)
{
    if (!m_Entries.empty())
        Apply(event, m_Entries.back());
}

void GUIClipStack::SetMatrix(InputEventRecord& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted before anything is stored, so a rejected matrix leaves the current one in force.
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    m_GUIMatrix = matrix;
    m_InverseGUIMatrix = inverse;
    Reapply(event);
}

void GUIClipStack::SetTransform(InputEventRecord& event, const Matrix4x4f& objectTransform,
                                const Matrix4x4f& clipTransform, const Rectf& clipRect)
{
    if (m_Entries.empty())
        return;
    GUIClipEntry& top = m_Entries.back();
    top.matrix = clipTransform;
    // Has to run before the next lines: it sets m_VisibleRect from the entry and, on a repaint,
    // loads the clip texture matrix, and both are then replaced. clipRect isn't kept in the entry,
    // so a later Apply derives the visible rect from the entry again.
    Apply(event, top);
    m_VisibleRect = clipRect;
    top.clipTextureTransform = Multiply(Inverse(objectTransform), clipTransform);
    // With a z scale of 1 this is the mean of the x and y scales: lengths 2, 4 and 1 give (7 - 1)
    // / 2 = 3.
    top.scale =
        (ColumnLength(clipTransform, 0) + ColumnLength(clipTransform, 1) + ColumnLength(clipTransform, 2) - 1.0f) /
        2.0f;
    SetGUIClipTextureMatrix(clipRect, top.clipTextureTransform);
}

Matrix4x4f GUIClipStack::GetTopClipTextureTransform() const
{
    return m_Entries.empty() ? Identity() : m_Entries.back().clipTextureTransform;
}

void GUIClipStack::Apply(InputEventRecord& event, const GUIClipEntry& e)
{
    // Both matrices must be current before the Clip calls below, which read the inverse. Clip also
    // reads the top of the stack, so the entry passed in has to be the top one.
    m_Matrix = Multiply(m_GUIMatrix, e.matrix);
    m_InverseMatrix = Inverse(m_Matrix);
    if (!m_Entries.empty())
    {
        const Vector2f mouse = Clip(m_AbsoluteMousePosition);
        event.position[0] = mouse.x;
        event.position[1] = mouse.y;
        m_Enabled = Inside(m_Entries.back().physicalRect, ProjectGUIPoint(m_InverseMatrix, m_AbsoluteMousePosition));
        // A wheel event's delta is the scroll amount, not a mouse movement, so it is left as it
        // is.
        if (event.type != kScrollWheel)
        {
            const Vector2f last = Clip(m_AbsoluteLastMousePosition);
            event.delta[0] = mouse.x - last.x;
            event.delta[1] = mouse.y - last.y;
        }
    }
    // In the clip's own coordinates: content scrolled by -30 on y makes the visible part start at
    // y = 30.
    m_VisibleRect = Rectf(-e.scrollOffset.x, -e.scrollOffset.y, e.physicalRect.width, e.physicalRect.height);
    if (event.type == kRepaint)
        LoadDevice(e);
}

void GUIClipStack::LoadDevice(const GUIClipEntry& e)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    float w = 0.0f, h = 0.0f;
    // An active render texture takes precedence over the screen. With neither, the size stays 0
    // and the scales below become 0 rather than dividing by it.
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        w = float(target->GetWidth());
        h = float(target->GetHeight());
    }
    else if (WindowsScreenManager* screen = GetScreenManager())
    {
        w = float(screen->GetWidth());
        h = float(screen->GetHeight());
    }
    const Rectf r(e.physicalRect.x, e.physicalRect.y, std::fmax(e.physicalRect.width, 0.0f),
                  std::fmax(e.physicalRect.height, 0.0f));
    const Vector2f s(w > 0.0f ? r.width / w : 0.0f, h > 0.0f ? r.height / h : 0.0f);
    const Vector2f p = ProjectGUIPoint(m_Matrix, Vector2f(r.x - e.renderOffset.x, r.y - e.renderOffset.y));
    // The viewport covers the whole target, so the clip's position goes into the projection. For a
    // clip at x = 100 of width 200 on a target 800 wide, with no offsets and one pixel per point,
    // s.x is 0.25 and content x = 0 goes to 25; in an ortho range of 0 to 200 that is 1/8 of the
    // target, pixel 100.
    Matrix4x4f placement = Identity();
    placement[0] = s.x;
    placement[5] = s.y;
    placement[12] = s.x * p.x;
    placement[13] = s.y * p.y;
    RectInt viewport;
    viewport.width = int32_t(w);
    viewport.height = int32_t(h);
    device->SetViewport(&viewport);
    const Vector2f q = ProjectGUIPoint(m_Matrix, Vector2f(-e.scrollOffset.x, -e.scrollOffset.y));
    const float left = s.x * q.x, top = s.y * q.y;
    const float ppp = GetCurrentGUIContext().pixelsPerPoint;
    Matrix4x4f ortho;
    // Bottom is the larger value, which makes y grow downwards.
    ortho.SetOrtho(left, left + r.width / ppp, top + r.height / ppp, top, -1.0f, 100.0f);
    const Matrix4x4f projection = Multiply(ortho, Multiply(placement, m_Matrix));
    device->SetProjectionMatrix(&projection);
    const Matrix4x4f view = Identity();
    device->SetViewMatrix(&view);
    SetGUIClipTextureMatrix(e.physicalRect, e.clipTextureTransform);
}

Vector2f GUIClipStack::Unclip(const Vector2f& p) const
{
    if (m_Entries.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& e = m_Entries.back();
    return ProjectGUIPoint(m_Matrix, p) + e.scrollOffset + Vector2f(e.physicalRect.x, e.physicalRect.y);
}

Vector2f GUIClipStack::Clip(const Vector2f& p) const
{
    if (m_Entries.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& e = m_Entries.back();
    return ProjectGUIPoint(m_InverseMatrix, p) - e.scrollOffset - Vector2f(e.physicalRect.x, e.physicalRect.y);
}

Rectf GUIClipStack::Unclip(const Rectf& r) const
{
    if (m_Entries.empty())
        return Rectf();
    const GUIClipEntry& e = m_Entries.back();
    // The matrix is left out for rects; only the corner moves and the size stays.
    return Rectf(r.x + e.scrollOffset.x + e.physicalRect.x, r.y + e.scrollOffset.y + e.physicalRect.y, r.width,
                 r.height);
}

Rectf GUIClipStack::Clip(const Rectf& r) const
{
    if (m_Entries.empty())
        return Rectf();
    const GUIClipEntry& e = m_Entries.back();
    // Takes off the scroll offsets summed over the pushed entries, where the point overload takes
    // off the top entry's alone.
    return Rectf(r.x - e.globalScrollOffset.x - e.physicalRect.x, r.y - e.globalScrollOffset.y - e.physicalRect.y,
                 r.width, r.height);
}
