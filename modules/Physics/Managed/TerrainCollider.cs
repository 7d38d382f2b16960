// The terrain's collider and the terrain data it collides with (the terrain
// module's asset, TerrainData.cs).
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public class TerrainCollider : Collider
    {
        public extern TerrainData terrainData { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
