using System.Collections.Generic;
using SorviEngine;

namespace GameCode
{
    // Drives the property block and global shader property calls; each check
    // answers a number the engine's test compares.
    public static class ShaderProbe
    {
        // Runs the finalizers of the blocks the checks left behind.
        public static int CollectBlocks()
        {
            System.GC.Collect();
            System.GC.WaitForPendingFinalizers();
            return 0;
        }

        static Vector4 V(float x, float y, float z, float w) { Vector4 v; v.x = x; v.y = y; v.z = z; v.w = w; return v; }

        public static int IdsAreStable()
        {
            int a = Shader.PropertyToID("_ProbeColor");
            if (a < 0 || Shader.PropertyToID("_ProbeColor") != a) return -2;
            return Shader.PropertyToID(null);
        }

        public static int CappedFloatArrayLength()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloatArray("_Probe2000", new float[2000]);
            return block.GetFloatArray("_Probe2000").Length;
        }

        public static int LaterLargerArrayKeepsItsSize()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            int id = Shader.PropertyToID("_ProbeTen");
            float[] ten = new float[10];
            ten[9] = 9;
            block.SetFloatArray(id, ten);
            float[] twenty = new float[20];
            twenty[0] = 5;
            block.SetFloatArray(id, twenty);
            float[] back = block.GetFloatArray(id);
            return back.Length * 100 + (int)back[0] * 10 + (back[9] == 0 ? 1 : 0);
        }

        public static int BlockValuesRoundTrip()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            if (!block.isEmpty) return 1;
            int v = Shader.PropertyToID("_ProbeVector");
            int m = Shader.PropertyToID("_ProbeMatrix");
            block.SetVector(v, V(1, 2, 3, 4));
            block.SetFloat("_ProbeFloat", 2.5f);
            if (block.isEmpty) return 2;
            if (block.GetVector(v).z != 3) return 3;
            if (block.GetFloat("_ProbeFloat") != 2.5f) return 4;
            // An unknown matrix is the identity.
            Matrix4x4 unknown = block.GetMatrix(m);
            if (unknown.m00 != 1 || unknown.m33 != 1 || unknown.m10 != 0) return 5;
            List<Vector4> vectors = new List<Vector4>();
            vectors.Add(V(5, 6, 7, 8));
            vectors.Add(V(9, 10, 11, 12));
            block.SetVectorArray(Shader.PropertyToID("_ProbeVectors"), vectors);
            Vector4[] back = block.GetVectorArray(Shader.PropertyToID("_ProbeVectors"));
            if (back == null || back.Length != 2 || back[1].w != 12) return 6;
            // An unknown array is null, and its list form empties the list.
            if (block.GetFloatArray("_ProbeNone") != null) return 7;
            List<float> list = new List<float>();
            list.Add(1);
            block.GetFloatArray(Shader.PropertyToID("_ProbeNone"), list);
            if (list.Count != 0) return 8;
            if (block.GetTexture(Shader.PropertyToID("_ProbeTex")) != null) return 9;
            block.Clear();
            if (!block.isEmpty) return 10;
            return 0;
        }

        public static int VariantCollections()
        {
            ShaderVariantCollection collection = new ShaderVariantCollection();
            ShaderVariantCollection.ShaderVariant none = new ShaderVariantCollection.ShaderVariant(null, 4, " A ", "B\t");
            if (collection.Add(none) || collection.Contains(none) || collection.Remove(none)) return 1;
            if (collection.shaderCount != 0 || collection.variantCount != 0 || collection.isWarmedUp) return 2;
            // An empty collection is warmed at once.
            collection.WarmUp();
            if (!collection.isWarmedUp) return 3;
            collection.Clear();
            if (collection.isWarmedUp) return 4;
            Shader.WarmupAllShaders();
            return 0;
        }

        public static int GlobalArraysAndTextures()
        {
            int f = Shader.PropertyToID("_ProbeGlobalFloats");
            List<float> values = new List<float>();
            values.Add(1); values.Add(2); values.Add(3);
            Shader.SetGlobalFloatArray(f, values);
            List<float> back = new List<float>();
            Shader.GetGlobalFloatArray(f, back);
            if (back.Count != 3 || back[2] != 3) return 1;
            if (Shader.GetGlobalFloatArray(f).Length != 3) return 2;
            Matrix4x4[] matrices = new Matrix4x4[2];
            matrices[1].m23 = 7;
            Shader.SetGlobalMatrixArray(Shader.PropertyToID("_ProbeGlobalMatrices"), matrices);
            Matrix4x4[] mback = Shader.GetGlobalMatrixArray(Shader.PropertyToID("_ProbeGlobalMatrices"));
            if (mback.Length != 2 || mback[1].m23 != 7) return 3;
            Shader.SetGlobalVectorArray(Shader.PropertyToID("_ProbeGlobalVectors"), new Vector4[0]);
            if (Shader.GetGlobalVectorArray(Shader.PropertyToID("_ProbeGlobalVectors")) != null) return 4;
            Shader.SetGlobalTexture("_ProbeGlobalTex", null);
            if (Shader.GetGlobalTexture("_ProbeGlobalTex") != null) return 5;
            Shader.SetGlobalFloat("_ProbeGlobalOne", 1.5f);
            if (Shader.GetGlobalFloat("_ProbeGlobalOne") != 1.5f) return 6;
            return 0;
        }
    }
}
