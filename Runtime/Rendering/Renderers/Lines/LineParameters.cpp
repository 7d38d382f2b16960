/*
 * Keeps the look and the points of a line in two reference-counted records. A holder calls the
 * matching Unshare function before it writes, which swaps a record held elsewhere for a private
 * copy; Release drops one reference and deletes the record with the last. Widths are read as curve
 * value times multiplier, so the width setters divide by the multiplier before they store. Colours
 * pass through 8-bit rounding on the way in and out.
 */
#include "Runtime/Rendering/Renderers/Lines/LineParameters.h"

#include <algorithm>

namespace
{
// Rounds a channel to the nearest of the 256 steps a vertex can hold: 0.5 becomes byte 128 and
// comes back as about 0.502.
float ByteBack(float c)
{
    return float(LineColorByte(c)) / 255.0f;
}
} // namespace

uint8_t LineColorByte(float c)
{
    // NaN goes to 0 as well.
    const float clamped = c > 0.0f ? std::min(c, 1.0f) : 0.0f;
    // Adding 0.5 turns the cut to int into rounding; a full 1.0 gives 255.5 and is cut to 255, so
    // the byte can't overflow.
    return uint8_t(int(clamped * 255.0f + 0.5f));
}

LineParameters::LineParameters(MemoryLabel memoryLabel) : label(memoryLabel), widthCurve(memoryLabel)
{
    ResetDefaults();
}

// The reference count is left out on purpose of the list: the copy starts at 1, owned by whoever
// made it. A new field must be added here by hand or copies lose it.
LineParameters::LineParameters(const LineParameters& other)
    : label(other.label), widthMultiplier(other.widthMultiplier), widthCurve(other.widthCurve),
      colorGradient(other.colorGradient), numCornerVertices(other.numCornerVertices),
      numCapVertices(other.numCapVertices), alignment(other.alignment), textureMode(other.textureMode)
{
}

void LineParameters::ResetDefaults()
{
    widthMultiplier = 1.0f;
    const KeyframeTpl<float> key(0.0f, 1.0f);
    widthCurve.AssignKeys(&key, &key + 1);
    widthCurve.SetStoredWrapModes(2, 2);
    colorGradient = Gradient();
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = 0;
    textureMode = 0;
}

void LineParameters::Release()
{
    // Release ordering makes a holder's last accesses visible to the thread that deletes the
    // record, which may be a different one.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

float LineParameters::GetStartWidth() const
{
    return widthCurve.GetKeyCount() > 0 ? widthCurve.GetKey(0).value * widthMultiplier : 0.0f;
}

float LineParameters::GetEndWidth() const
{
    const int count = widthCurve.GetKeyCount();
    return count > 0 ? widthCurve.GetKey(count - 1).value * widthMultiplier : 0.0f;
}

void LineParameters::SetStartWidth(float value)
{
    if (widthCurve.GetKeyCount() == 0)
    {
        widthCurve.AddKey(KeyframeTpl<float>(0.0f, value / widthMultiplier));
        return;
    }
    // With a multiplier of 2, a width of 0.5 is stored as 0.25, and GetStartWidth multiplies it
    // back to 0.5.
    widthCurve.GetKey(0).value = value / widthMultiplier;
    // The key was changed through a reference, behind the curve's back, so its cached values have
    // to be dropped by hand.
    widthCurve.InvalidateCache();
}

void LineParameters::SetEndWidth(float value)
{
    const int count = widthCurve.GetKeyCount();
    // A lone key is the start of the line; writing to it would change the start width too, so the
    // end gets its own key at time 1.
    if (count < 2)
    {
        widthCurve.AddKey(KeyframeTpl<float>(1.0f, value / widthMultiplier));
        return;
    }
    widthCurve.GetKey(count - 1).value = value / widthMultiplier;
    widthCurve.InvalidateCache();
}

ColorRGBA LineParameters::GetStartColor() const
{
    const ColorRGBA& key = colorGradient.GetKey(0);
    return ColorRGBA(ByteBack(key.r), ByteBack(key.g), ByteBack(key.b), ByteBack(key.a));
}

ColorRGBA LineParameters::GetEndColor() const
{
    const ColorRGBA& key = colorGradient.GetKey(std::max(colorGradient.GetNumColorKeys() - 1, 0));
    return ColorRGBA(ByteBack(key.r), ByteBack(key.g), ByteBack(key.b), ByteBack(key.a));
}

void LineParameters::SetStartColor(const ColorRGBA& color)
{
    colorGradient.m_Keys[0] = ColorRGBA(ByteBack(color.r), ByteBack(color.g), ByteBack(color.b), ByteBack(color.a));
}

void LineParameters::SetEndColor(const ColorRGBA& color)
{
    // With a single colour key start and end share slot 0, so a second key is opened first to
    // leave the start colour alone.
    if (colorGradient.m_NumColorKeys < 2)
    {
        colorGradient.m_NumColorKeys = 2;
        colorGradient.m_ColorTimes[1] = 65535;
    }
    colorGradient.m_Keys[colorGradient.m_NumColorKeys - 1] =
        ColorRGBA(ByteBack(color.r), ByteBack(color.g), ByteBack(color.b), ByteBack(color.a));
}

void LineParameters::CheckConsistency()
{
    // Written as a negated test so that NaN, which fails every comparison, also ends as 0.
    if (!(widthMultiplier > 0.0f))
        widthMultiplier = 0.0f;
    numCornerVertices = std::clamp(numCornerVertices, 0, 90);
    numCapVertices = std::clamp(numCapVertices, 0, 90);
}

void LineParameters::ConvertOldLayout(float startWidth, float endWidth, ColorRGBA32 startColor, ColorRGBA32 endColor)
{
    // Taking at least 1 keeps the divisor away from zero. Widths 0.5 and 2 give multiplier 2 and
    // keys 0.25 and 1; widths 0.2 and 0.4 give multiplier 1 and unchanged keys.
    widthMultiplier = std::max(std::max(startWidth, endWidth), 1.0f);
    const KeyframeTpl<float> keys[2] = {KeyframeTpl<float>(0.0f, startWidth / widthMultiplier),
                                        KeyframeTpl<float>(1.0f, endWidth / widthMultiplier)};
    widthCurve.AssignKeys(keys, keys + 2);
    auto unit = [](uint8_t b) { return float(b) / 255.0f; };
    const GradientColorKey colors[2] = {
        {ColorRGBA(unit(startColor.r), unit(startColor.g), unit(startColor.b), 1.0f), 0.0f},
        {ColorRGBA(unit(endColor.r), unit(endColor.g), unit(endColor.b), 1.0f), 1.0f}};
    // The gradient keeps alpha in keys of its own, which is why the colour keys above carry a
    // plain 1.
    const GradientAlphaKey alphas[2] = {{unit(startColor.a), 0.0f}, {unit(endColor.a), 1.0f}};
    colorGradient.SetKeys(colors, 2, alphas, 2);
}

LineParameters* UnshareLineParameters(LineParameters*& p)
{
    // The acquire load pairs with the release in Release: once the count reads 1, the former
    // holders have finished with the record and it may be changed in place.
    if (p->refCount.load(std::memory_order_acquire) > 1)
    {
        LineParameters* copy = new LineParameters(*p);
        p->Release();
        p = copy;
    }
    return p;
}

void LinePositions::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

LinePositions* UnshareLinePositions(LinePositions*& p)
{
    if (p->refCount.load(std::memory_order_acquire) > 1)
    {
        // The copy is complete before the old reference is dropped, so if allocation throws, p
        // still points to the old record. SetVertexCount relies on this.
        LinePositions* copy = new LinePositions(*p);
        p->Release();
        p = copy;
    }
    return p;
}
