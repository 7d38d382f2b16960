// The script side of billboard assets and renderers: size, views and
// geometry as arrays or lists, the material, and the shader properties an
// asset fills for a camera.
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public partial class BillboardAsset
    {
        public BillboardAsset() { Internal_Create(this); }

        public extern float width
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float height
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float bottom
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int imageCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int indexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern Vector4[] GetImageTexCoords();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Vector2[] GetVertices();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern ushort[] GetIndices();
        public void GetImageTexCoords(List<Vector4> imageTexCoords) { GetImageTexCoordsInternal(imageTexCoords); }
        public void GetVertices(List<Vector2> vertices) { GetVerticesInternal(vertices); }
        public void GetIndices(List<ushort> indices) { GetIndicesInternal(indices); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetImageTexCoords(Vector4[] imageTexCoords);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetVertices(Vector2[] vertices);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetIndices(ushort[] indices);
        public void SetImageTexCoords(List<Vector4> imageTexCoords) { SetImageTexCoordsInternalList(imageTexCoords); }
        public void SetVertices(List<Vector2> vertices) { SetVerticesInternalList(vertices); }
        public void SetIndices(List<ushort> indices) { SetIndicesInternalList(indices); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void MakeMaterialProperties(MaterialPropertyBlock properties, Camera camera);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(BillboardAsset self);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetImageTexCoordsInternal(object list);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetVerticesInternal(object list);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetIndicesInternal(object list);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetImageTexCoordsInternalList(object list);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetVerticesInternalList(object list);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIndicesInternalList(object list);
    }

    public partial class BillboardRenderer
    {
        public extern BillboardAsset billboard
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
