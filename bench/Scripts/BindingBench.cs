// The script side of the binding benchmarks: the same loop of a million
// reads and writes of a 12-byte value, through Transform.position and
// through a plain internal call that only copies the bytes; a million
// Rigidbody.AddForce calls against a plain internal call with the same
// arguments; 2D ray casts into a reused hit array; and a million
// Animator.SetFloat calls by hash against a plain internal call taking the
// same arguments; an event's type against a plain internal call answering
// an integer; a particle system's particles read into an array; a terrain's
// heights against the same floats copied into a new array of the same shape.
using System.Runtime.CompilerServices;
using SorviEngine;

namespace BenchCode
{
    public class PlainValue
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_value(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_value(ref Vector3 value);
        public Vector3 value { get { Vector3 v; INTERNAL_get_value(out v); return v; } set { INTERNAL_set_value(ref value); } }
    }

    public class PlainForce
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_AddForce(PlainForce self, ref Vector3 force, ForceMode mode);
        public void AddForce(Vector3 force, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddForce(this, ref force, mode); }
    }

    public class PlainAnimator
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatID(int id, float value);
        public void SetFloat(int id, float value) { SetFloatID(id, value); }
    }

    public class PlainEvent
    {
        public extern int type { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static class Loops
    {
        // Every live particle of a system read into one reused array.
        public static int GetParticles(ParticleSystem system, int count)
        {
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[10000];
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += system.GetParticles(particles);
            return sum;
        }

        // A key press's type read through the event bindings, and through a
        // plain internal call answering a stored integer.
        public static int EventType(int count)
        {
            Event e = new Event(0);
            e.type = SorviEngine.EventType.KeyDown;
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += (int)e.type;
            return sum;
        }

        public static int PlainEventType(int count)
        {
            PlainEvent e = new PlainEvent();
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += e.type;
            return sum;
        }

        public static int AddForce(Rigidbody body, int count)
        {
            Vector3 force = new Vector3 { x = 0f, y = 1e-6f, z = 0f };
            for (int i = 0; i < count; ++i)
                body.AddForce(force, ForceMode.Force);
            return count;
        }

        public static int PlainAddForce(PlainForce plain, int count)
        {
            Vector3 force = new Vector3 { x = 0f, y = 1e-6f, z = 0f };
            for (int i = 0; i < count; ++i)
                plain.AddForce(force, ForceMode.Force);
            return count;
        }

        // Rays along the row of colliders; the hits written, summed.
        public static int Raycast2D(int count)
        {
            RaycastHit2D[] results = new RaycastHit2D[128];
            Vector2 origin = new Vector2 { x = -1f, y = 0f };
            Vector2 direction = new Vector2 { x = 1f, y = 0f };
            int hits = 0;
            for (int i = 0; i < count; ++i)
                hits += Physics2D.RaycastNonAlloc(origin, direction, results, 1000f);
            return hits;
        }

        public static int AnimatorSetFloat(Animator animator, int count)
        {
            int speed = Animator.StringToHash("Speed");
            for (int i = 0; i < count; ++i)
                animator.SetFloat(speed, i * 0.001f);
            return speed;
        }

        // Samples of the nearest floor point from above the floor; the hits, counted.
        public static int SamplePositions(int count)
        {
            Vector3 above = new Vector3 { x = 2.5f, y = 0.5f, z = 2.5f };
            SorviEngine.AI.NavMeshQueryHit hit;
            int hits = 0;
            for (int i = 0; i < count; ++i)
                if (SorviEngine.AI.NavMesh.SamplePosition(above, out hit, 1f, -1))
                    ++hits;
            return hits;
        }

        // The whole height field of 513 x 513 samples, read count times.
        public static int TerrainHeights(TerrainData data, int count)
        {
            int read = 0;
            for (int i = 0; i < count; ++i)
                read += data.GetHeights(0, 0, 513, 513).Length;
            return read;
        }

        static float[] s_PlainHeights;

        // The peer of TerrainHeights: as many floats copied into a fresh
        // float[513, 513] each time. An API that answers a new array pays
        // for the array (above Mono's pooled large-object size every one is
        // fresh pages from the system); this pays the same, plus a plain copy.
        public static int PlainHeightCopies(int count)
        {
            if (s_PlainHeights == null)
            {
                s_PlainHeights = new float[513 * 513];
                for (int i = 0; i < s_PlainHeights.Length; ++i)
                    s_PlainHeights[i] = 0.25f;
            }
            int read = 0;
            for (int i = 0; i < count; ++i)
            {
                float[,] copy = new float[513, 513];
                System.Buffer.BlockCopy(s_PlainHeights, 0, copy, 0, s_PlainHeights.Length * sizeof(float));
                read += copy.Length;
            }
            return read;
        }

        public static int PlainSetFloat(PlainAnimator plain, int count)
        {
            int speed = Animator.StringToHash("Speed");
            for (int i = 0; i < count; ++i)
                plain.SetFloat(speed, i * 0.001f);
            return speed;
        }

        public static float TransformPosition(Transform transform, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector3 p = transform.position;
                sum += p.x;
                transform.position = p;
            }
            return sum;
        }

        public static float PlainCopy(PlainValue plain, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector3 p = plain.value;
                sum += p.x;
                plain.value = p;
            }
            return sum;
        }
    }
}
