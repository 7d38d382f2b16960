// The script side of materials (creation, properties, arrays, keywords, tags
// and passes), the rest of the shader calls (finding, levels of detail, the
// global vectors, matrices and buffers) and the property block's buffers.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum MaterialGlobalIlluminationFlags { None = 0, RealtimeEmissive = 1, BakedEmissive = 2, EmissiveIsBlack = 4 }

    public partial class Material
    {
        public Material(Shader shader) { Internal_CreateWithShader(this, shader); }
        public Material(Material source) { Internal_CreateWithMaterial(this, source); }
        [Obsolete("Creating materials from shader source string is no longer supported. Use Shader assets instead.")]
        public Material(string contents) { Internal_CreateWithString(this, contents); }

        public extern Shader shader { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color color { get { return GetColor("_Color"); } set { SetColor("_Color", value); } }
        public Texture mainTexture { get { return GetTexture("_MainTex"); } set { SetTexture("_MainTex", value); } }
        public Vector2 mainTextureOffset { get { return GetTextureOffset("_MainTex"); } set { SetTextureOffset("_MainTex", value); } }
        public Vector2 mainTextureScale { get { return GetTextureScale("_MainTex"); } set { SetTextureScale("_MainTex", value); } }
        public extern int passCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int renderQueue { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string[] shaderKeywords { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern MaterialGlobalIlluminationFlags globalIlluminationFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enableInstancing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public void SetFloat(string name, float value) { SetFloatImpl(Shader.PropertyToID(name), value); }
        public void SetFloat(int nameID, float value) { SetFloatImpl(nameID, value); }
        public void SetInt(string name, int value) { SetIntImpl(Shader.PropertyToID(name), value); }
        public void SetInt(int nameID, int value) { SetIntImpl(nameID, value); }
        public void SetColor(string name, Color value) { SetColor(Shader.PropertyToID(name), value); }
        public void SetColor(int nameID, Color value) { INTERNAL_CALL_SetColorImpl(this, nameID, ref value); }
        public void SetVector(string name, Vector4 value) { SetVector(Shader.PropertyToID(name), value); }
        public void SetVector(int nameID, Vector4 value) { INTERNAL_CALL_SetVectorImpl(this, nameID, ref value); }
        public void SetMatrix(string name, Matrix4x4 value) { SetMatrix(Shader.PropertyToID(name), value); }
        public void SetMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetMatrixImpl(this, nameID, ref value); }
        public void SetTexture(string name, Texture value) { SetTextureImpl(Shader.PropertyToID(name), value); }
        public void SetTexture(int nameID, Texture value) { SetTextureImpl(nameID, value); }
        public void SetBuffer(string name, ComputeBuffer value) { SetBufferImpl(Shader.PropertyToID(name), value); }

        public float GetFloat(string name) { return GetFloatImpl(Shader.PropertyToID(name)); }
        public float GetFloat(int nameID) { return GetFloatImpl(nameID); }
        public int GetInt(string name) { return GetIntImpl(Shader.PropertyToID(name)); }
        public int GetInt(int nameID) { return GetIntImpl(nameID); }
        public Color GetColor(string name) { return GetColor(Shader.PropertyToID(name)); }
        public Color GetColor(int nameID) { Color c; INTERNAL_CALL_GetColorImpl(this, nameID, out c); return c; }
        public Vector4 GetVector(string name) { return GetVector(Shader.PropertyToID(name)); }
        public Vector4 GetVector(int nameID) { Vector4 v; INTERNAL_CALL_GetVectorImpl(this, nameID, out v); return v; }
        public Matrix4x4 GetMatrix(string name) { return GetMatrix(Shader.PropertyToID(name)); }
        public Matrix4x4 GetMatrix(int nameID) { Matrix4x4 m; INTERNAL_CALL_GetMatrixImpl(this, nameID, out m); return m; }
        public Texture GetTexture(string name) { return GetTextureImpl(Shader.PropertyToID(name)); }
        public Texture GetTexture(int nameID) { return GetTextureImpl(nameID); }

        public void SetFloatArray(string name, float[] values) { SetFloatArray(Shader.PropertyToID(name), values); }
        public void SetFloatArray(int nameID, float[] values) { SetFloatArrayImpl(nameID, Checked(values)); }
        public void SetFloatArray(int nameID, List<float> values) { SetFloatArrayImplList(nameID, Checked(values)); }
        public void SetVectorArray(string name, Vector4[] values) { SetVectorArray(Shader.PropertyToID(name), values); }
        public void SetVectorArray(int nameID, Vector4[] values) { SetVectorArrayImpl(nameID, Checked(values)); }
        public void SetVectorArray(int nameID, List<Vector4> values) { SetVectorArrayImplList(nameID, Checked(values)); }
        public void SetColorArray(string name, Color[] values) { SetColorArray(Shader.PropertyToID(name), values); }
        public void SetColorArray(int nameID, Color[] values) { SetColorArrayImpl(nameID, Checked(values)); }
        public void SetColorArray(int nameID, List<Color> values) { SetColorArrayImplList(nameID, Checked(values)); }
        public void SetMatrixArray(string name, Matrix4x4[] values) { SetMatrixArray(Shader.PropertyToID(name), values); }
        public void SetMatrixArray(int nameID, Matrix4x4[] values) { SetMatrixArrayImpl(nameID, Checked(values)); }
        public void SetMatrixArray(int nameID, List<Matrix4x4> values) { SetMatrixArrayImplList(nameID, Checked(values)); }
        public float[] GetFloatArray(string name) { return GetFloatArrayImpl(Shader.PropertyToID(name)); }
        public float[] GetFloatArray(int nameID) { return GetFloatArrayImpl(nameID); }
        public void GetFloatArray(int nameID, List<float> values) { GetFloatArrayImplList(nameID, Checked(values)); }
        public Vector4[] GetVectorArray(int nameID) { return GetVectorArrayImpl(nameID); }
        public void GetVectorArray(int nameID, List<Vector4> values) { GetVectorArrayImplList(nameID, Checked(values)); }
        public Color[] GetColorArray(int nameID) { return GetColorArrayImpl(nameID); }
        public void GetColorArray(int nameID, List<Color> values) { GetColorArrayImplList(nameID, Checked(values)); }
        public Matrix4x4[] GetMatrixArray(int nameID) { return GetMatrixArrayImpl(nameID); }
        public void GetMatrixArray(int nameID, List<Matrix4x4> values) { GetMatrixArrayImplList(nameID, Checked(values)); }
        static T Checked<T>(T values) where T : class
        {
            if (values == null) throw new ArgumentNullException("values");
            return values;
        }

        public Vector2 GetTextureOffset(string name)
        {
            Vector4 st; INTERNAL_CALL_GetTextureScaleAndOffsetImpl(this, Shader.PropertyToID(name), out st);
            Vector2 v; v.x = st.z; v.y = st.w; return v;
        }
        public Vector2 GetTextureScale(string name)
        {
            Vector4 st; INTERNAL_CALL_GetTextureScaleAndOffsetImpl(this, Shader.PropertyToID(name), out st);
            Vector2 v; v.x = st.x; v.y = st.y; return v;
        }
        public void SetTextureOffset(string name, Vector2 value) { INTERNAL_CALL_SetTextureOffsetImpl(this, Shader.PropertyToID(name), ref value); }
        public void SetTextureScale(string name, Vector2 value) { INTERNAL_CALL_SetTextureScaleImpl(this, Shader.PropertyToID(name), ref value); }

        public bool HasProperty(string name) { return HasProperty(Shader.PropertyToID(name)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasProperty(int nameID);
        public string GetTag(string tag, bool searchFallbacks) { return GetTag(tag, searchFallbacks, ""); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetTag(string tag, bool searchFallbacks, string defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetOverrideTag(string tag, string val);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Lerp(Material start, Material end, float t);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool SetPass(int pass);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetPassName(int pass);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int FindPass(string passName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CopyPropertiesFromMaterial(Material mat);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void EnableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DisableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsKeywordEnabled(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithShader(Material self, Shader shader);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithMaterial(Material self, Material source);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithString(Material self, string contents);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatImpl(int nameID, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIntImpl(int nameID, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetColorImpl(Material self, int nameID, ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetVectorImpl(Material self, int nameID, ref Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetMatrixImpl(Material self, int nameID, ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTextureImpl(int nameID, Texture value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBufferImpl(int nameID, ComputeBuffer value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetFloatImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int GetIntImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetColorImpl(Material self, int nameID, out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetVectorImpl(Material self, int nameID, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetMatrixImpl(Material self, int nameID, out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture GetTextureImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatArrayImpl(int nameID, float[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetVectorArrayImpl(int nameID, Vector4[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetColorArrayImpl(int nameID, Color[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetMatrixArrayImpl(int nameID, Matrix4x4[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetVectorArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetColorArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetMatrixArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float[] GetFloatArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Vector4[] GetVectorArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Color[] GetColorArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Matrix4x4[] GetMatrixArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetFloatArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetVectorArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetColorArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetMatrixArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetTextureScaleAndOffsetImpl(Material self, int nameID, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTextureOffsetImpl(Material self, int nameID, ref Vector2 offset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTextureScaleImpl(Material self, int nameID, ref Vector2 scale);
    }

    public partial class Shader
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Shader Find(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Shader FindBuiltin(string name);
        public static extern int globalMaximumLOD { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int maximumLOD { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int renderQueue { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern int disableBatching { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static void SetGlobalInt(string name, int value) { SetGlobalIntImpl(PropertyToID(name), value); }
        public static void SetGlobalInt(int nameID, int value) { SetGlobalIntImpl(nameID, value); }
        public static int GetGlobalInt(string name) { return GetGlobalIntImpl(PropertyToID(name)); }
        public static int GetGlobalInt(int nameID) { return GetGlobalIntImpl(nameID); }
        public static void SetGlobalVector(string name, Vector4 value) { SetGlobalVector(PropertyToID(name), value); }
        public static void SetGlobalVector(int nameID, Vector4 value) { INTERNAL_CALL_SetGlobalVectorImpl(nameID, ref value); }
        public static void SetGlobalColor(string name, Color value) { SetGlobalColor(PropertyToID(name), value); }
        public static void SetGlobalColor(int nameID, Color value) { INTERNAL_CALL_SetGlobalColorImpl(nameID, ref value); }
        public static void SetGlobalMatrix(string name, Matrix4x4 value) { SetGlobalMatrix(PropertyToID(name), value); }
        public static void SetGlobalMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetGlobalMatrixImpl(nameID, ref value); }
        public static void SetGlobalBuffer(string name, ComputeBuffer buffer) { SetGlobalBuffer(PropertyToID(name), buffer); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalBuffer(int nameID, ComputeBuffer buffer);
        public static Vector4 GetGlobalVector(string name) { return GetGlobalVector(PropertyToID(name)); }
        public static Vector4 GetGlobalVector(int nameID) { Vector4 v; INTERNAL_CALL_GetGlobalVectorImpl(nameID, out v); return v; }
        public static Color GetGlobalColor(string name) { return GetGlobalColor(PropertyToID(name)); }
        public static Color GetGlobalColor(int nameID) { Color c; INTERNAL_CALL_GetGlobalColorImpl(nameID, out c); return c; }
        public static Matrix4x4 GetGlobalMatrix(string name) { return GetGlobalMatrix(PropertyToID(name)); }
        public static Matrix4x4 GetGlobalMatrix(int nameID) { Matrix4x4 m; INTERNAL_CALL_GetGlobalMatrixImpl(nameID, out m); return m; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalIntImpl(int nameID, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetGlobalIntImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalVectorImpl(int nameID, ref Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalColorImpl(int nameID, ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalMatrixImpl(int nameID, ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetGlobalVectorImpl(int nameID, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetGlobalColorImpl(int nameID, out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetGlobalMatrixImpl(int nameID, out Matrix4x4 value);
    }

    public sealed partial class MaterialPropertyBlock
    {
        public void SetBuffer(string name, ComputeBuffer value) { SetBufferImpl(Shader.PropertyToID(name), value); }
        public void SetBuffer(int nameID, ComputeBuffer value) { SetBufferImpl(nameID, value); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBufferImpl(int nameID, ComputeBuffer value);
    }
}
