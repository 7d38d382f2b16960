// Taking navigation mesh data added with NavMesh.AddNavMeshData out of the
// navigation world again.
namespace SorviEngine.AI
{
    public static partial class NavMesh
    {
        // The handle is the one AddNavMeshData returned; an unknown one is ignored.
        public static void RemoveNavMeshData(int handle) { RemoveNavMeshDataInternal(handle); }
    }
}
