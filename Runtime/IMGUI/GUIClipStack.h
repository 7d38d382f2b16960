#pragma once

#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

struct InputEventRecord;

// One pushed clip.
struct GUIClipEntry
{
    Rectf physicalRect;    // visible part in absolute GUI coordinates, cut to the parent's
    Rectf screenRect;      // as pushed, in the parent's coordinates
    Vector2f scrollOffset; // content origin relative to physicalRect's corner
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
    Matrix4x4f matrix;
    Matrix4x4f clipTextureTransform;
    float scale = 1.0f; // average scale of matrix, a resolution factor for text
};

// The nested clip rectangles of a display with the GUI matrix. It keeps the
// event's mouse position in the innermost clip's coordinates and, on a
// repaint, loads the device with the projection and the clip texture matrix
// that fade everything outside the clip.
class GUIClipStack
{
public:
    GUIClipStack();

    void BeginOnGUI(InputEventRecord& event);
    void EndOnGUI(InputEventRecord& event);
    void Push(InputEventRecord& event, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEventRecord& event);
    void Reapply(InputEventRecord& event);
    void SetMatrix(InputEventRecord& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_GUIMatrix; }
    void SetTransform(InputEventRecord& event, const Matrix4x4f& objectTransform, const Matrix4x4f& clipTransform,
                      const Rectf& clipRect);
    void Clear() { m_Entries.clear(); }

    Vector2f Unclip(const Vector2f& p) const;
    Vector2f Clip(const Vector2f& p) const;
    Rectf Unclip(const Rectf& r) const;
    Rectf Clip(const Rectf& r) const;

    bool IsEmpty() const { return m_Entries.empty(); }
    size_t GetCount() const { return m_Entries.size(); }
    const GUIClipEntry* GetTop() const { return m_Entries.empty() ? nullptr : &m_Entries.back(); }
    Rectf GetTopRect() const { return m_Entries.empty() ? Rectf() : m_Entries.back().screenRect; }
    Rectf GetTopmostRect() const { return m_Entries.empty() ? Rectf() : m_Entries.back().physicalRect; }
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    bool GetEnabled() const { return m_Enabled; }
    Matrix4x4f GetTopClipTextureTransform() const;
    float GetTopScale() const { return m_Entries.empty() ? 1.0f : m_Entries.back().scale; }

private:
    void Apply(InputEventRecord& event, const GUIClipEntry& entry);
    void LoadDevice(const GUIClipEntry& entry);

    std::vector<GUIClipEntry> m_Entries;
    Matrix4x4f m_GUIMatrix, m_InverseGUIMatrix;
    Matrix4x4f m_Matrix, m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Rectf m_VisibleRect;
    bool m_Enabled = false;
};

// The point through the matrix with the projective divide; (0, 0) when w is
// not above 1e-7.
Vector2f ProjectGUIPoint(const Matrix4x4f& m, const Vector2f& p);
// The matrix that maps the rectangle onto texels 1 to 15 of the clip texture, times the transform.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect, const Matrix4x4f& transform);
// Stores it as the device's sorvi_GUIClipTextureMatrix (nothing without a device).
void SetGUIClipTextureMatrix(const Rectf& rect, const Matrix4x4f& transform);
