#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"

// The look of a line or trail ribbon, shared between the renderer and the
// geometry jobs building it: whoever changes a shared record copies it first.
struct LineParameters
{
    std::atomic<int32_t> refCount{1};
    MemoryLabel label = kMemDefault;
    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    // 0 faces the camera; otherwise lies in the transform's x-y plane.
    int32_t alignment = 0;
    // 1 repeats the texture once per unit of length; else stretches it once.
    int32_t textureMode = 0;

    explicit LineParameters(MemoryLabel memoryLabel);
    LineParameters(const LineParameters& other);
    LineParameters& operator=(const LineParameters&) = delete;

    void ResetDefaults();
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // startWidth / endWidth / startColor / endColor as scripts see them.
    float GetStartWidth() const;
    float GetEndWidth() const;
    void SetStartWidth(float value);
    void SetEndWidth(float value);
    ColorRGBA GetStartColor() const;
    ColorRGBA GetEndColor() const;
    void SetStartColor(const ColorRGBA& color);
    void SetEndColor(const ColorRGBA& color);
    // Clamps the width multiplier and the corner and cap counts.
    void CheckConsistency();

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Takes the widths and colours of the first layout into the multiplier,
    // the width curve and the gradient.
    void ConvertOldLayout(float startWidth, float endWidth, ColorRGBA32 startColor, ColorRGBA32 endColor);
};

// Makes *p a record no one else holds (copying it when shared); returns it.
LineParameters* UnshareLineParameters(LineParameters*& p);

// The points of a line, shared the same way.
struct LinePositions
{
    std::atomic<int32_t> refCount{1};
    MemoryLabel label = kMemDefault;
    TransferVector<Vector3f> points;

    explicit LinePositions(MemoryLabel memoryLabel) : label(memoryLabel) {}
    LinePositions(const LinePositions& other) : label(other.label), points(other.points) {}
    LinePositions& operator=(const LinePositions&) = delete;
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
};

LinePositions* UnshareLinePositions(LinePositions*& p);

// A colour of the first layout: a "ColorRGBA" of one packed 32-bit word.
struct PackedLineColor
{
    ColorRGBA32 value{255, 255, 255, 255};
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { value.Transfer(transfer); }
};

// A colour channel in the 8-bit form of ribbon vertices: clamped to 0..1,
// then (int)(c × 255 + 0.5).
uint8_t LineColorByte(float c);

template <class TransferFunction> void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    float startWidth = 1.0f, endWidth = 1.0f;
    PackedLineColor startColor, endColor;
    const bool old = transfer.IsVersionAtMost(1);
    if (old)
    {
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        transfer.Transfer(startColor, "m_StartColor");
        transfer.Transfer(endColor, "m_EndColor");
    }
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    if constexpr (TransferFunction::IsReading())
        if (old)
            ConvertOldLayout(startWidth, endWidth, startColor.value, endColor.value);
}
