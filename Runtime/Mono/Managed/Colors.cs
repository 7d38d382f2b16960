// Colours as scripts use them: the named colours, arithmetic, blending and
// the conversions between float colours and 8-bit colours.
using System;

namespace SorviEngine
{
    public partial struct Color
    {
        public static Color red { get { return new Color(1f, 0f, 0f, 1f); } }
        public static Color green { get { return new Color(0f, 1f, 0f, 1f); } }
        public static Color blue { get { return new Color(0f, 0f, 1f, 1f); } }
        public static Color white { get { return new Color(1f, 1f, 1f, 1f); } }
        public static Color black { get { return new Color(0f, 0f, 0f, 1f); } }
        public static Color yellow { get { return new Color(1f, 0.921568632f, 0.0156862754f, 1f); } }
        public static Color cyan { get { return new Color(0f, 1f, 1f, 1f); } }
        public static Color magenta { get { return new Color(1f, 0f, 1f, 1f); } }
        public static Color gray { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }
        public static Color grey { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }
        public static Color clear { get { return new Color(0f, 0f, 0f, 0f); } }

        // The colour t of the way from a to b, t held to 0..1.
        public static Color Lerp(Color a, Color b, float t) { return LerpUnclamped(a, b, Mathf.Clamp01(t)); }
        public static Color LerpUnclamped(Color a, Color b, float t)
        {
            return new Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
        }

        // The perceived brightness: the channels weighted 0.299, 0.587 and 0.114.
        public float grayscale { get { return 0.299f * r + 0.587f * g + 0.114f * b; } }

        // Hue (0..1 around the wheel from red), saturation and value to an
        // opaque colour; without hdr each channel is held to 0..1.
        public static Color HSVToRGB(float H, float S, float V) { return HSVToRGB(H, S, V, true); }
        public static Color HSVToRGB(float H, float S, float V, bool hdr)
        {
            Color c = new Color(V, V, V, 1f);
            if (S != 0f && V != 0f)
            {
                float sector = (H - (float)Math.Floor(H)) * 6f;
                int i = (int)Math.Floor(sector);
                float f = sector - i;
                float p = V * (1f - S), q = V * (1f - S * f), t = V * (1f - S * (1f - f));
                switch (i % 6)
                {
                case 0: c = new Color(V, t, p, 1f); break;
                case 1: c = new Color(q, V, p, 1f); break;
                case 2: c = new Color(p, V, t, 1f); break;
                case 3: c = new Color(p, q, V, 1f); break;
                case 4: c = new Color(t, p, V, 1f); break;
                default: c = new Color(V, p, q, 1f); break;
                }
            }
            if (!hdr)
                c = new Color(Mathf.Clamp01(c.r), Mathf.Clamp01(c.g), Mathf.Clamp01(c.b), 1f);
            return c;
        }

        public static Color operator +(Color a, Color b) { return new Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a); }
        public static Color operator -(Color a, Color b) { return new Color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a); }
        public static Color operator *(Color a, Color b) { return new Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }
        public static Color operator *(Color a, float d) { return new Color(a.r * d, a.g * d, a.b * d, a.a * d); }
        public static Color operator *(float d, Color a) { return new Color(a.r * d, a.g * d, a.b * d, a.a * d); }
        public static Color operator /(Color a, float d) { return new Color(a.r / d, a.g / d, a.b / d, a.a / d); }
        public static bool operator ==(Color a, Color b) { return (Vector4)a == (Vector4)b; }
        public static bool operator !=(Color a, Color b) { return !(a == b); }
        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color c = (Color)other;
            return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
        }
        public override int GetHashCode() { return ((Vector4)this).GetHashCode(); }

        public static implicit operator Vector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
        public static implicit operator Color(Vector4 v) { return new Color(v.x, v.y, v.z, v.w); }
    }

    public partial struct Color32
    {
        public Color32(byte r, byte g, byte b, byte a) { this.r = r; this.g = g; this.b = b; this.a = a; }

        // Each channel held to 0..1 and rounded to the nearest of 0..255.
        public static implicit operator Color32(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }
        public static implicit operator Color(Color32 c) { return new Color(c.r / 255f, c.g / 255f, c.b / 255f, c.a / 255f); }

        public static Color32 Lerp(Color32 a, Color32 b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color32((byte)(a.r + (b.r - a.r) * t), (byte)(a.g + (b.g - a.g) * t), (byte)(a.b + (b.b - a.b) * t),
                               (byte)(a.a + (b.a - a.a) * t));
        }

        public override string ToString() { return "RGBA(" + r + ", " + g + ", " + b + ", " + a + ")"; }

        static byte ToByte(float channel) { return (byte)Math.Round(Mathf.Clamp01(channel) * 255f, MidpointRounding.AwayFromZero); }
    }
}
