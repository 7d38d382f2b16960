// Shader property ids, the global shader properties and material property
// blocks: the values every draw reads.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public partial class Shader : Object
    {
        // Uses every variant of every loaded shader once.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WarmupAllShaders();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PropertyToID(string name);

        public static void SetGlobalFloat(string name, float value) { SetGlobalFloatImpl(PropertyToID(name), value); }
        public static void SetGlobalFloat(int nameID, float value) { SetGlobalFloatImpl(nameID, value); }
        public static float GetGlobalFloat(string name) { return GetGlobalFloatImpl(PropertyToID(name)); }
        public static float GetGlobalFloat(int nameID) { return GetGlobalFloatImpl(nameID); }

        public static void SetGlobalTexture(string name, Texture value) { SetGlobalTextureImpl(PropertyToID(name), value); }
        public static void SetGlobalTexture(int nameID, Texture value) { SetGlobalTextureImpl(nameID, value); }
        public static Texture GetGlobalTexture(string name) { return GetGlobalTextureImpl(PropertyToID(name)); }
        public static Texture GetGlobalTexture(int nameID) { return GetGlobalTextureImpl(nameID); }

        public static void SetGlobalFloatArray(string name, float[] values) { SetGlobalFloatArray(PropertyToID(name), values); }
        public static void SetGlobalFloatArray(int nameID, float[] values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetGlobalFloatArrayImpl(nameID, values);
        }
        public static void SetGlobalFloatArray(string name, List<float> values) { SetGlobalFloatArray(PropertyToID(name), values); }
        public static void SetGlobalFloatArray(int nameID, List<float> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetGlobalFloatArrayImplList(nameID, values);
        }
        public static void SetGlobalVectorArray(string name, Vector4[] values) { SetGlobalVectorArray(PropertyToID(name), values); }
        public static void SetGlobalVectorArray(int nameID, Vector4[] values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetGlobalVectorArrayImpl(nameID, values);
        }
        public static void SetGlobalVectorArray(int nameID, List<Vector4> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetGlobalVectorArrayImplList(nameID, values);
        }
        public static void SetGlobalMatrixArray(string name, Matrix4x4[] values) { SetGlobalMatrixArray(PropertyToID(name), values); }
        public static void SetGlobalMatrixArray(int nameID, Matrix4x4[] values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetGlobalMatrixArrayImpl(nameID, values);
        }
        public static void SetGlobalMatrixArray(int nameID, List<Matrix4x4> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetGlobalMatrixArrayImplList(nameID, values);
        }

        public static float[] GetGlobalFloatArray(string name) { return GetGlobalFloatArrayImpl(PropertyToID(name)); }
        public static float[] GetGlobalFloatArray(int nameID) { return GetGlobalFloatArrayImpl(nameID); }
        public static void GetGlobalFloatArray(int nameID, List<float> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            GetGlobalFloatArrayImplList(nameID, values);
        }
        public static Vector4[] GetGlobalVectorArray(int nameID) { return GetGlobalVectorArrayImpl(nameID); }
        public static void GetGlobalVectorArray(int nameID, List<Vector4> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            GetGlobalVectorArrayImplList(nameID, values);
        }
        public static Matrix4x4[] GetGlobalMatrixArray(int nameID) { return GetGlobalMatrixArrayImpl(nameID); }
        public static void GetGlobalMatrixArray(int nameID, List<Matrix4x4> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            GetGlobalMatrixArrayImplList(nameID, values);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalFloatImpl(int nameID, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetGlobalFloatImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalTextureImpl(int nameID, Texture value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Texture GetGlobalTextureImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalFloatArrayImpl(int nameID, float[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalVectorArrayImpl(int nameID, Vector4[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalMatrixArrayImpl(int nameID, Matrix4x4[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalFloatArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalVectorArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalMatrixArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float[] GetGlobalFloatArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector4[] GetGlobalVectorArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Matrix4x4[] GetGlobalMatrixArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetGlobalFloatArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetGlobalVectorArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetGlobalMatrixArrayImplList(int nameID, object values);
    }

    // A set of property values that renderers and draws apply over a material.
    public sealed partial class MaterialPropertyBlock
    {
        internal IntPtr m_Ptr;

        public MaterialPropertyBlock() { InitBlock(); }
        ~MaterialPropertyBlock() { DestroyBlock(); }

        public extern bool isEmpty { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear();

        public void SetFloat(string name, float value) { SetFloatImpl(Shader.PropertyToID(name), value); }
        public void SetFloat(int nameID, float value) { SetFloatImpl(nameID, value); }
        public void SetVector(int nameID, Vector4 value) { INTERNAL_CALL_SetVectorImpl(this, nameID, ref value); }
        public void SetColor(int nameID, Color value) { INTERNAL_CALL_SetColorImpl(this, nameID, ref value); }
        public void SetMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetMatrixImpl(this, nameID, ref value); }
        public void SetTexture(int nameID, Texture value) { SetTextureImpl(nameID, value); }
        public void SetFloatArray(string name, float[] values) { SetFloatArray(Shader.PropertyToID(name), values); }
        public void SetFloatArray(int nameID, float[] values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetFloatArrayImpl(nameID, values);
        }
        public void SetFloatArray(int nameID, List<float> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetFloatArrayImplList(nameID, values);
        }
        public void SetVectorArray(int nameID, Vector4[] values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetVectorArrayImpl(nameID, values);
        }
        public void SetVectorArray(int nameID, List<Vector4> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetVectorArrayImplList(nameID, values);
        }
        public void SetMatrixArray(int nameID, Matrix4x4[] values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetMatrixArrayImpl(nameID, values);
        }
        public void SetMatrixArray(int nameID, List<Matrix4x4> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            SetMatrixArrayImplList(nameID, values);
        }

        public float GetFloat(string name) { return GetFloatImpl(Shader.PropertyToID(name)); }
        public float GetFloat(int nameID) { return GetFloatImpl(nameID); }
        public Vector4 GetVector(int nameID) { Vector4 v; INTERNAL_CALL_GetVectorImpl(this, nameID, out v); return v; }
        public Matrix4x4 GetMatrix(int nameID) { Matrix4x4 m; INTERNAL_CALL_GetMatrixImpl(this, nameID, out m); return m; }
        public Texture GetTexture(int nameID) { return GetTextureImpl(nameID); }
        public float[] GetFloatArray(string name) { return GetFloatArrayImpl(Shader.PropertyToID(name)); }
        public float[] GetFloatArray(int nameID) { return GetFloatArrayImpl(nameID); }
        public void GetFloatArray(int nameID, List<float> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            GetFloatArrayImplList(nameID, values);
        }
        public Vector4[] GetVectorArray(int nameID) { return GetVectorArrayImpl(nameID); }
        public void GetVectorArray(int nameID, List<Vector4> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            GetVectorArrayImplList(nameID, values);
        }
        public Matrix4x4[] GetMatrixArray(int nameID) { return GetMatrixArrayImpl(nameID); }
        public void GetMatrixArray(int nameID, List<Matrix4x4> values)
        {
            if (values == null) throw new ArgumentNullException("values");
            GetMatrixArrayImplList(nameID, values);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitBlock();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void DestroyBlock();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatImpl(int nameID, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetVectorImpl(MaterialPropertyBlock self, int nameID, ref Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetColorImpl(MaterialPropertyBlock self, int nameID, ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetMatrixImpl(MaterialPropertyBlock self, int nameID, ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTextureImpl(int nameID, Texture value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatArrayImpl(int nameID, float[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetVectorArrayImpl(int nameID, Vector4[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetMatrixArrayImpl(int nameID, Matrix4x4[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetVectorArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetMatrixArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetFloatImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetVectorImpl(MaterialPropertyBlock self, int nameID, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetMatrixImpl(MaterialPropertyBlock self, int nameID, out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture GetTextureImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float[] GetFloatArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Vector4[] GetVectorArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Matrix4x4[] GetMatrixArrayImpl(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetFloatArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetVectorArrayImplList(int nameID, object values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetMatrixArrayImplList(int nameID, object values);
    }
}

namespace SorviEngine
{
    // Shader variants (shader, pass type, keywords) to warm up before drawing.
    public sealed partial class ShaderVariantCollection : Object
    {
        public partial struct ShaderVariant
        {
            public Shader shader;
            public int passType;
            public string[] keywords;
            public ShaderVariant(Shader shader, int passType, params string[] keywords)
            {
                this.shader = shader; this.passType = passType; this.keywords = keywords;
            }
        }

        public ShaderVariantCollection() { Internal_Create(this); }

        public bool Add(ShaderVariant variant) { return AddInternal(variant.shader, variant.passType, variant.keywords); }
        public bool Remove(ShaderVariant variant) { return RemoveInternal(variant.shader, variant.passType, variant.keywords); }
        public bool Contains(ShaderVariant variant) { return ContainsInternal(variant.shader, variant.passType, variant.keywords); }

        public extern int shaderCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int variantCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isWarmedUp { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void WarmUp();

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(ShaderVariantCollection self);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool AddInternal(Shader shader, int passType, string[] keywords);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool RemoveInternal(Shader shader, int passType, string[] keywords);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool ContainsInternal(Shader shader, int passType, string[] keywords);
    }
}

namespace SorviEngine
{
    public partial class Shader
    {
        // The global shader keywords.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EnableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DisableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsKeywordEnabled(string keyword);
    }
}
