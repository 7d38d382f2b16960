// The script side of 2D physics: the queries and settings of Physics2D, the
// bodies, colliders, joints, effectors, materials and constant forces as
// scripts see them, and the records that cross with them (hits, contact
// points, the query filter and the joints' motor, limit and suspension
// values).
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    public enum RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 }
    public enum ForceMode2D { Force = 0, Impulse = 1 }
    [Flags] public enum RigidbodyConstraints2D { None = 0, FreezePositionX = 1, FreezePositionY = 2, FreezeRotation = 4, FreezePosition = 3, FreezeAll = 7 }
    public enum CapsuleDirection2D { Vertical = 0, Horizontal = 1 }

    // What a query keeps: triggers, layers, depth and the angle of a hit's normal (degrees).
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactFilter2D
    {
        public bool useTriggers;
        public bool useLayerMask;
        public bool useDepth;
        public bool useNormalAngle;
        public int layerMask;
        public float minDepth;
        public float maxDepth;
        public float minNormalAngle;
        public float maxNormalAngle;

        public ContactFilter2D NoFilter()
        {
            useTriggers = true; useLayerMask = false; layerMask = -1; useDepth = false; useNormalAngle = false;
            minDepth = float.NegativeInfinity; maxDepth = float.PositiveInfinity; minNormalAngle = 0f; maxNormalAngle = 360f;
            return this;
        }
        public void SetLayerMask(int mask) { layerMask = mask; useLayerMask = true; }
        public void SetDepth(float min, float max) { minDepth = min; maxDepth = max; useDepth = true; }
        // The filter of the plain query forms: the project's trigger setting, a layer mask and a depth range.
        internal static ContactFilter2D CreateLegacyFilter(int layerMask, float minDepth, float maxDepth)
        {
            ContactFilter2D filter = new ContactFilter2D().NoFilter();
            filter.useTriggers = Physics2D.queriesHitTriggers;
            filter.SetLayerMask(layerMask);
            filter.SetDepth(minDepth, maxDepth);
            return filter;
        }
    }

    // What a ray or shape cast hit; converts to true when it hit a collider.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit2D
    {
        Vector2 m_Centroid;
        Vector2 m_Point;
        Vector2 m_Normal;
        float m_Distance;
        float m_Fraction;
        Collider2D m_Collider;

        public Vector2 centroid { get { return m_Centroid; } set { m_Centroid = value; } }
        public Vector2 point { get { return m_Point; } set { m_Point = value; } }
        public Vector2 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public float fraction { get { return m_Fraction; } set { m_Fraction = value; } }
        public Collider2D collider { get { return m_Collider; } }
        public Rigidbody2D rigidbody { get { return m_Collider != null ? m_Collider.attachedRigidbody : null; } }
        public Transform transform { get { return m_Collider != null ? m_Collider.transform : null; } }
        public static implicit operator bool(RaycastHit2D hit) { return hit.m_Collider != null; }
    }

    // One point of a contact, seen from the collider that receives it: the
    // normal points from the other collider towards it.
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint2D
    {
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal Vector2 m_RelativeVelocity;
        internal float m_Separation;
        internal float m_NormalImpulse;
        internal float m_TangentImpulse;
        internal int m_Collider;
        internal int m_OtherCollider;
        internal int m_Rigidbody;
        internal int m_OtherRigidbody;
        internal int m_Enabled;

        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }
        public float separation { get { return m_Separation; } }
        public float normalImpulse { get { return m_NormalImpulse; } }
        public float tangentImpulse { get { return m_TangentImpulse; } }
        public bool enabled { get { return m_Enabled != 0; } }
        // The other collider and rigidbody, then the receiving ones.
        public Collider2D collider { get { return Physics2D.GetColliderFromInstanceID(m_Collider); } }
        public Collider2D otherCollider { get { return Physics2D.GetColliderFromInstanceID(m_OtherCollider); } }
        public Rigidbody2D rigidbody { get { return Physics2D.GetRigidbodyFromInstanceID(m_Rigidbody); } }
        public Rigidbody2D otherRigidbody { get { return Physics2D.GetRigidbodyFromInstanceID(m_OtherRigidbody); } }
    }

    // What a collision message tells the collider that receives it: the other
    // side (collider, rigidbody, game object) and the contact points.
    public class Collision2D
    {
        internal int m_Collider;
        internal int m_OtherCollider;
        internal int m_Rigidbody;
        internal int m_OtherRigidbody;
        internal ContactPoint2D[] m_Contacts;
        internal Vector2 m_RelativeVelocity;
        internal int m_Enabled;

        public Collider2D collider { get { return Physics2D.GetColliderFromInstanceID(m_Collider); } }
        public Collider2D otherCollider { get { return Physics2D.GetColliderFromInstanceID(m_OtherCollider); } }
        public Rigidbody2D rigidbody { get { return Physics2D.GetRigidbodyFromInstanceID(m_Rigidbody); } }
        public Rigidbody2D otherRigidbody { get { return Physics2D.GetRigidbodyFromInstanceID(m_OtherRigidbody); } }
        public GameObject gameObject
        {
            get
            {
                Rigidbody2D body = rigidbody;
                if (body != null)
                    return body.gameObject;
                Collider2D other = collider;
                return other != null ? other.gameObject : null;
            }
        }
        public Transform transform { get { GameObject g = gameObject; return g != null ? g.transform : null; } }
        public ContactPoint2D[] contacts { get { return m_Contacts ?? new ContactPoint2D[0]; } }
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }
        public bool enabled { get { return m_Enabled != 0; } }
    }

    [StructLayout(LayoutKind.Sequential)] public struct JointMotor2D { float m_MotorSpeed; float m_MaximumMotorForce;
        public float motorSpeed { get { return m_MotorSpeed; } set { m_MotorSpeed = value; } }
        public float maxMotorTorque { get { return m_MaximumMotorForce; } set { m_MaximumMotorForce = value; } } }
    [StructLayout(LayoutKind.Sequential)] public struct JointAngleLimits2D { float m_LowerAngle; float m_UpperAngle;
        public float min { get { return m_LowerAngle; } set { m_LowerAngle = value; } }
        public float max { get { return m_UpperAngle; } set { m_UpperAngle = value; } } }
    [StructLayout(LayoutKind.Sequential)] public struct JointTranslationLimits2D { float m_LowerTranslation; float m_UpperTranslation;
        public float min { get { return m_LowerTranslation; } set { m_LowerTranslation = value; } }
        public float max { get { return m_UpperTranslation; } set { m_UpperTranslation = value; } } }
    [StructLayout(LayoutKind.Sequential)] public struct JointSuspension2D { float m_DampingRatio; float m_Frequency; float m_Angle;
        public float dampingRatio { get { return m_DampingRatio; } set { m_DampingRatio = value; } }
        public float frequency { get { return m_Frequency; } set { m_Frequency = value; } }
        public float angle { get { return m_Angle; } set { m_Angle = value; } } }

    public partial class Physics2D
    {
        public const int IgnoreRaycastLayer = 1 << 2;
        public const int DefaultRaycastLayers = ~IgnoreRaycastLayer;
        public const int AllLayers = ~0;
        const float kInfinity = float.PositiveInfinity;
        static ContactFilter2D Legacy(int layerMask, float minDepth, float maxDepth) { return ContactFilter2D.CreateLegacyFilter(layerMask, minDepth, maxDepth); }

        public static RaycastHit2D Linecast(Vector2 start, Vector2 end, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); RaycastHit2D hit; INTERNAL_CALL_Internal_Linecast(ref start, ref end, ref f, out hit); return hit; }
        public static RaycastHit2D[] LinecastAll(Vector2 start, Vector2 end, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_LinecastAll(ref start, ref end, ref f); }
        public static int LinecastNonAlloc(Vector2 start, Vector2 end, RaycastHit2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_LinecastNonAlloc(ref start, ref end, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_Linecast(ref Vector2 start, ref Vector2 end, ref ContactFilter2D filter, out RaycastHit2D hit);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern RaycastHit2D[] INTERNAL_CALL_Internal_LinecastAll(ref Vector2 start, ref Vector2 end, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_LinecastNonAlloc(ref Vector2 start, ref Vector2 end, ref ContactFilter2D filter, RaycastHit2D[] results);
        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); RaycastHit2D hit; INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, distance, ref f, out hit); return hit; }
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_RaycastAll(ref origin, ref direction, distance, ref f); }
        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_RaycastNonAlloc(ref origin, ref direction, distance, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_Raycast(ref Vector2 origin, ref Vector2 direction, float distance, ref ContactFilter2D filter, out RaycastHit2D hit);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern RaycastHit2D[] INTERNAL_CALL_Internal_RaycastAll(ref Vector2 origin, ref Vector2 direction, float distance, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_RaycastNonAlloc(ref Vector2 origin, ref Vector2 direction, float distance, ref ContactFilter2D filter, RaycastHit2D[] results);
        public static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); RaycastHit2D hit; INTERNAL_CALL_Internal_CircleCast(ref origin, radius, ref direction, distance, ref f, out hit); return hit; }
        public static RaycastHit2D[] CircleCastAll(Vector2 origin, float radius, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_CircleCastAll(ref origin, radius, ref direction, distance, ref f); }
        public static int CircleCastNonAlloc(Vector2 origin, float radius, Vector2 direction, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_CircleCastNonAlloc(ref origin, radius, ref direction, distance, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_CircleCast(ref Vector2 origin, float radius, ref Vector2 direction, float distance, ref ContactFilter2D filter, out RaycastHit2D hit);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern RaycastHit2D[] INTERNAL_CALL_Internal_CircleCastAll(ref Vector2 origin, float radius, ref Vector2 direction, float distance, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_CircleCastNonAlloc(ref Vector2 origin, float radius, ref Vector2 direction, float distance, ref ContactFilter2D filter, RaycastHit2D[] results);
        public static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); RaycastHit2D hit; INTERNAL_CALL_Internal_BoxCast(ref origin, ref size, angle, ref direction, distance, ref f, out hit); return hit; }
        public static RaycastHit2D[] BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_BoxCastAll(ref origin, ref size, angle, ref direction, distance, ref f); }
        public static int BoxCastNonAlloc(Vector2 origin, Vector2 size, float angle, Vector2 direction, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_BoxCastNonAlloc(ref origin, ref size, angle, ref direction, distance, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_BoxCast(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, ref ContactFilter2D filter, out RaycastHit2D hit);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern RaycastHit2D[] INTERNAL_CALL_Internal_BoxCastAll(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_BoxCastNonAlloc(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, ref ContactFilter2D filter, RaycastHit2D[] results);
        public static RaycastHit2D CapsuleCast(Vector2 origin, Vector2 size, CapsuleDirection2D capsuleDirection, float angle, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); RaycastHit2D hit; INTERNAL_CALL_Internal_CapsuleCast(ref origin, ref size, capsuleDirection, angle, ref direction, distance, ref f, out hit); return hit; }
        public static RaycastHit2D[] CapsuleCastAll(Vector2 origin, Vector2 size, CapsuleDirection2D capsuleDirection, float angle, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_CapsuleCastAll(ref origin, ref size, capsuleDirection, angle, ref direction, distance, ref f); }
        public static int CapsuleCastNonAlloc(Vector2 origin, Vector2 size, CapsuleDirection2D capsuleDirection, float angle, Vector2 direction, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_CapsuleCastNonAlloc(ref origin, ref size, capsuleDirection, angle, ref direction, distance, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_CapsuleCast(ref Vector2 origin, ref Vector2 size, CapsuleDirection2D capsuleDirection, float angle, ref Vector2 direction, float distance, ref ContactFilter2D filter, out RaycastHit2D hit);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern RaycastHit2D[] INTERNAL_CALL_Internal_CapsuleCastAll(ref Vector2 origin, ref Vector2 size, CapsuleDirection2D capsuleDirection, float angle, ref Vector2 direction, float distance, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_CapsuleCastNonAlloc(ref Vector2 origin, ref Vector2 size, CapsuleDirection2D capsuleDirection, float angle, ref Vector2 direction, float distance, ref ContactFilter2D filter, RaycastHit2D[] results);
        public static RaycastHit2D GetRayIntersection(Ray ray, float distance = kInfinity, int layerMask = DefaultRaycastLayers) { RaycastHit2D hit; INTERNAL_CALL_Internal_GetRayIntersection(ref ray, distance, layerMask, out hit); return hit; }
        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray, float distance = kInfinity, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_GetRayIntersectionAll(ref ray, distance, layerMask); }
        public static int GetRayIntersectionNonAlloc(Ray ray, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_GetRayIntersectionNonAlloc(ref ray, results, distance, layerMask); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_GetRayIntersection(ref Ray ray, float distance, int layerMask, out RaycastHit2D hit);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern RaycastHit2D[] INTERNAL_CALL_GetRayIntersectionAll(ref Ray ray, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_GetRayIntersectionNonAlloc(ref Ray ray, RaycastHit2D[] results, float distance, int layerMask);
        public static Collider2D OverlapPoint(Vector2 point, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapPoint(ref point, ref f); }
        public static Collider2D[] OverlapPointAll(Vector2 point, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapPointAll(ref point, ref f); }
        public static int OverlapPointNonAlloc(Vector2 point, Collider2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapPointNonAlloc(ref point, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D INTERNAL_CALL_Internal_OverlapPoint(ref Vector2 point, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D[] INTERNAL_CALL_Internal_OverlapPointAll(ref Vector2 point, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_OverlapPointNonAlloc(ref Vector2 point, ref ContactFilter2D filter, Collider2D[] results);
        public static Collider2D OverlapCircle(Vector2 point, float radius, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapCircle(ref point, radius, ref f); }
        public static Collider2D[] OverlapCircleAll(Vector2 point, float radius, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapCircleAll(ref point, radius, ref f); }
        public static int OverlapCircleNonAlloc(Vector2 point, float radius, Collider2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapCircleNonAlloc(ref point, radius, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D INTERNAL_CALL_Internal_OverlapCircle(ref Vector2 point, float radius, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D[] INTERNAL_CALL_Internal_OverlapCircleAll(ref Vector2 point, float radius, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_OverlapCircleNonAlloc(ref Vector2 point, float radius, ref ContactFilter2D filter, Collider2D[] results);
        public static Collider2D OverlapBox(Vector2 point, Vector2 size, float angle, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapBox(ref point, ref size, angle, ref f); }
        public static Collider2D[] OverlapBoxAll(Vector2 point, Vector2 size, float angle, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapBoxAll(ref point, ref size, angle, ref f); }
        public static int OverlapBoxNonAlloc(Vector2 point, Vector2 size, float angle, Collider2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapBoxNonAlloc(ref point, ref size, angle, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D INTERNAL_CALL_Internal_OverlapBox(ref Vector2 point, ref Vector2 size, float angle, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D[] INTERNAL_CALL_Internal_OverlapBoxAll(ref Vector2 point, ref Vector2 size, float angle, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_OverlapBoxNonAlloc(ref Vector2 point, ref Vector2 size, float angle, ref ContactFilter2D filter, Collider2D[] results);
        public static Collider2D OverlapArea(Vector2 pointA, Vector2 pointB, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapArea(ref pointA, ref pointB, ref f); }
        public static Collider2D[] OverlapAreaAll(Vector2 pointA, Vector2 pointB, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapAreaAll(ref pointA, ref pointB, ref f); }
        public static int OverlapAreaNonAlloc(Vector2 pointA, Vector2 pointB, Collider2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapAreaNonAlloc(ref pointA, ref pointB, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D INTERNAL_CALL_Internal_OverlapArea(ref Vector2 pointA, ref Vector2 pointB, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D[] INTERNAL_CALL_Internal_OverlapAreaAll(ref Vector2 pointA, ref Vector2 pointB, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_OverlapAreaNonAlloc(ref Vector2 pointA, ref Vector2 pointB, ref ContactFilter2D filter, Collider2D[] results);
        public static Collider2D OverlapCapsule(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapCapsule(ref point, ref size, direction, angle, ref f); }
        public static Collider2D[] OverlapCapsuleAll(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapCapsuleAll(ref point, ref size, direction, angle, ref f); }
        public static int OverlapCapsuleNonAlloc(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle, Collider2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity) { ContactFilter2D f = Legacy(layerMask, minDepth, maxDepth); return INTERNAL_CALL_Internal_OverlapCapsuleNonAlloc(ref point, ref size, direction, angle, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D INTERNAL_CALL_Internal_OverlapCapsule(ref Vector2 point, ref Vector2 size, CapsuleDirection2D direction, float angle, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Collider2D[] INTERNAL_CALL_Internal_OverlapCapsuleAll(ref Vector2 point, ref Vector2 size, CapsuleDirection2D direction, float angle, ref ContactFilter2D filter);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_OverlapCapsuleNonAlloc(ref Vector2 point, ref Vector2 size, CapsuleDirection2D direction, float angle, ref ContactFilter2D filter, Collider2D[] results);
        public static int GetContacts(Collider2D collider, ContactFilter2D contactFilter, ContactPoint2D[] contacts) { return INTERNAL_CALL_GetColliderContacts(collider, ref contactFilter, contacts); }
        public static int GetContacts(Rigidbody2D rigidbody, ContactFilter2D contactFilter, ContactPoint2D[] contacts) { return INTERNAL_CALL_GetRigidbodyContacts(rigidbody, ref contactFilter, contacts); }
        public static int GetContacts(Collider2D collider, ContactFilter2D contactFilter, Collider2D[] colliders) { return INTERNAL_CALL_GetColliderContactsCollidersOnly(collider, ref contactFilter, colliders); }
        public static int GetContacts(Rigidbody2D rigidbody, ContactFilter2D contactFilter, Collider2D[] colliders) { return INTERNAL_CALL_GetRigidbodyContactsCollidersOnly(rigidbody, ref contactFilter, colliders); }
        public static int GetContacts(Collider2D collider, ContactPoint2D[] contacts) { return GetContacts(collider, new ContactFilter2D().NoFilter(), contacts); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_GetColliderContacts(Collider2D collider, ref ContactFilter2D contactFilter, ContactPoint2D[] results);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_GetRigidbodyContacts(Rigidbody2D rigidbody, ref ContactFilter2D contactFilter, ContactPoint2D[] results);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_GetColliderContactsCollidersOnly(Collider2D collider, ref ContactFilter2D contactFilter, Collider2D[] results);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_GetRigidbodyContactsCollidersOnly(Rigidbody2D rigidbody, ref ContactFilter2D contactFilter, Collider2D[] results);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsTouching(Collider2D collider1, Collider2D collider2);
        public static bool IsTouching(Collider2D collider1, Collider2D collider2, ContactFilter2D contactFilter) { return INTERNAL_CALL_Internal_IsTouching(collider1, collider2, ref contactFilter); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_Internal_IsTouching(Collider2D collider1, Collider2D collider2, ref ContactFilter2D contactFilter);
        public static bool IsTouching(Collider2D collider, ContactFilter2D contactFilter) { return INTERNAL_CALL_IsTouching(collider, ref contactFilter); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_IsTouching(Collider2D collider, ref ContactFilter2D contactFilter);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsTouchingLayers(Collider2D collider, int layerMask);
        public static bool IsTouchingLayers(Collider2D collider) { return IsTouchingLayers(collider, AllLayers); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void IgnoreCollision(Collider2D collider1, Collider2D collider2, bool ignore);
        public static void IgnoreCollision(Collider2D collider1, Collider2D collider2) { IgnoreCollision(collider1, collider2, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetIgnoreCollision(Collider2D collider1, Collider2D collider2);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
        public static void IgnoreLayerCollision(int layer1, int layer2) { IgnoreLayerCollision(layer1, layer2, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetIgnoreLayerCollision(int layer1, int layer2);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetLayerCollisionMask(int layer, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetLayerCollisionMask(int layer);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Rigidbody2D GetRigidbodyFromInstanceID(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Collider2D GetColliderFromInstanceID(int instanceID);
        public static extern int velocityIterations { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int positionIterations { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Vector2 gravity { get { Vector2 v; INTERNAL_get_gravity(out v); return v; } set { INTERNAL_set_gravity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_get_gravity(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_set_gravity(ref Vector2 value);
        public static extern bool queriesHitTriggers { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool queriesStartInColliders { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool changeStopsCallbacks { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float velocityThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxLinearCorrection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxAngularCorrection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxTranslationSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxRotationSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float baumgarteScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float baumgarteTOIScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float timeToSleep { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float linearSleepTolerance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float angularSleepTolerance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float minPenetrationForPenalty { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool alwaysShowColliders { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool showColliderSleep { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool showColliderContacts { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool showColliderAABB { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float contactArrowScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static Color colliderAwakeColor { get { Color v; INTERNAL_get_colliderAwakeColor(out v); return v; } set { INTERNAL_set_colliderAwakeColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_get_colliderAwakeColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_set_colliderAwakeColor(ref Color value);
        public static Color colliderAsleepColor { get { Color v; INTERNAL_get_colliderAsleepColor(out v); return v; } set { INTERNAL_set_colliderAsleepColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_get_colliderAsleepColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_set_colliderAsleepColor(ref Color value);
        public static Color colliderContactColor { get { Color v; INTERNAL_get_colliderContactColor(out v); return v; } set { INTERNAL_set_colliderContactColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_get_colliderContactColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_set_colliderContactColor(ref Color value);
        public static Color colliderAABBColor { get { Color v; INTERNAL_get_colliderAABBColor(out v); return v; } set { INTERNAL_set_colliderAABBColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_get_colliderAABBColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_set_colliderAABBColor(ref Color value);
    }

    public partial class Rigidbody2D : Component
    {
        public Vector2 position { get { Vector2 v; INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_position(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_position(ref Vector2 value);
        public extern float rotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void MovePosition(Vector2 position) { INTERNAL_CALL_MovePosition(this, ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_MovePosition(Rigidbody2D self, ref Vector2 position);
        public void MoveRotation(float angle) { INTERNAL_CALL_MoveRotation(this, angle); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_MoveRotation(Rigidbody2D self, float angle);
        public Vector2 velocity { get { Vector2 v; INTERNAL_get_velocity(out v); return v; } set { INTERNAL_set_velocity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_velocity(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_velocity(ref Vector2 value);
        public extern float angularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useAutoMass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float mass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern PhysicsMaterial2D sharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 centerOfMass { get { Vector2 v; INTERNAL_get_centerOfMass(out v); return v; } set { INTERNAL_set_centerOfMass(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_centerOfMass(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_centerOfMass(ref Vector2 value);
        public Vector2 worldCenterOfMass { get { Vector2 v; INTERNAL_get_worldCenterOfMass(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_worldCenterOfMass(out Vector2 value);
        public extern float inertia { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float drag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularDrag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float gravityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidbodyType2D bodyType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public bool isKinematic { get { return bodyType == RigidbodyType2D.Kinematic; } set { bodyType = value ? RigidbodyType2D.Kinematic : RigidbodyType2D.Dynamic; } }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetDragBehaviour(bool dragged);
        public extern bool useFullKinematicContacts { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool fixedAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool freezeRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidbodyConstraints2D constraints { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsSleeping();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsAwake();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Sleep();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void WakeUp();
        public extern bool simulated { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int interpolation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int sleepMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int collisionDetectionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsTouching(Collider2D collider);
        public bool IsTouching(Collider2D collider, ContactFilter2D contactFilter) { return INTERNAL_CALL_Internal_IsTouching(this, collider, ref contactFilter); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_Internal_IsTouching(Rigidbody2D self, Collider2D collider, ref ContactFilter2D contactFilter);
        public bool IsTouching(ContactFilter2D contactFilter) { return INTERNAL_CALL_IsTouching(this, ref contactFilter); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_IsTouching(Rigidbody2D self, ref ContactFilter2D contactFilter);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsTouchingLayers(int layerMask);
        public bool IsTouchingLayers() { return IsTouchingLayers(-1); }
        public bool OverlapPoint(Vector2 point) { return INTERNAL_CALL_OverlapPoint(this, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_OverlapPoint(Rigidbody2D self, ref Vector2 point);
        public int Cast(Vector2 direction, RaycastHit2D[] results, float distance = float.PositiveInfinity) { return INTERNAL_CALL_Cast(this, ref direction, results, distance); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Cast(Rigidbody2D self, ref Vector2 direction, RaycastHit2D[] results, float distance);
        public int Cast(Vector2 direction, ContactFilter2D contactFilter, RaycastHit2D[] results, float distance = float.PositiveInfinity) { return INTERNAL_CALL_Internal_Cast(this, ref direction, distance, ref contactFilter, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_Cast(Rigidbody2D self, ref Vector2 direction, float distance, ref ContactFilter2D contactFilter, RaycastHit2D[] results);
        public void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D.Force) { INTERNAL_CALL_AddForce(this, ref force, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_AddForce(Rigidbody2D self, ref Vector2 force, ForceMode2D mode);
        public void AddRelativeForce(Vector2 relativeForce, ForceMode2D mode = ForceMode2D.Force) { INTERNAL_CALL_AddRelativeForce(this, ref relativeForce, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_AddRelativeForce(Rigidbody2D self, ref Vector2 relativeForce, ForceMode2D mode);
        public void AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode = ForceMode2D.Force) { INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_AddForceAtPosition(Rigidbody2D self, ref Vector2 force, ref Vector2 position, ForceMode2D mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AddTorque(float torque, ForceMode2D mode = ForceMode2D.Force);
        public Vector2 GetPoint(Vector2 point) { Vector2 v; INTERNAL_CALL_Internal_GetPoint(this, ref point, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_GetPoint(Rigidbody2D self, ref Vector2 point, out Vector2 value);
        public Vector2 GetRelativePoint(Vector2 relativePoint) { Vector2 v; INTERNAL_CALL_Internal_GetRelativePoint(this, ref relativePoint, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_GetRelativePoint(Rigidbody2D self, ref Vector2 relativePoint, out Vector2 value);
        public Vector2 GetVector(Vector2 vector) { Vector2 v; INTERNAL_CALL_Internal_GetVector(this, ref vector, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_GetVector(Rigidbody2D self, ref Vector2 vector, out Vector2 value);
        public Vector2 GetRelativeVector(Vector2 relativeVector) { Vector2 v; INTERNAL_CALL_Internal_GetRelativeVector(this, ref relativeVector, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_GetRelativeVector(Rigidbody2D self, ref Vector2 relativeVector, out Vector2 value);
        public Vector2 GetPointVelocity(Vector2 point) { Vector2 v; INTERNAL_CALL_Internal_GetPointVelocity(this, ref point, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_GetPointVelocity(Rigidbody2D self, ref Vector2 point, out Vector2 value);
        public Vector2 GetRelativePointVelocity(Vector2 relativePoint) { Vector2 v; INTERNAL_CALL_Internal_GetRelativePointVelocity(this, ref relativePoint, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_GetRelativePointVelocity(Rigidbody2D self, ref Vector2 relativePoint, out Vector2 value);
    }

    public partial class Collider2D : Behaviour
    {
        public extern float density { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool usedByEffector { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool usedByComposite { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CompositeCollider2D composite { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Vector2 offset { get { Vector2 v; INTERNAL_get_offset(out v); return v; } set { INTERNAL_set_offset(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_offset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_offset(ref Vector2 value);
        public extern Rigidbody2D attachedRigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int shapeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Bounds bounds { get { Bounds v; INTERNAL_get_bounds(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_bounds(out Bounds value);
        public extern int errorState { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool compositeCapable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern PhysicsMaterial2D sharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float friction { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float bounciness { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsTouching(Collider2D collider);
        public bool IsTouching(Collider2D collider, ContactFilter2D contactFilter) { return INTERNAL_CALL_Internal_IsTouching(this, collider, ref contactFilter); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_Internal_IsTouching(Collider2D self, Collider2D collider, ref ContactFilter2D contactFilter);
        public bool IsTouching(ContactFilter2D contactFilter) { return INTERNAL_CALL_IsTouching(this, ref contactFilter); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_IsTouching(Collider2D self, ref ContactFilter2D contactFilter);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsTouchingLayers(int layerMask);
        public bool IsTouchingLayers() { return IsTouchingLayers(-1); }
        public bool OverlapPoint(Vector2 point) { return INTERNAL_CALL_OverlapPoint(this, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_OverlapPoint(Collider2D self, ref Vector2 point);
        public int Raycast(Vector2 direction, RaycastHit2D[] results, float distance = float.PositiveInfinity, int layerMask = Physics2D.AllLayers) { ContactFilter2D f = ContactFilter2D.CreateLegacyFilter(layerMask, float.NegativeInfinity, float.PositiveInfinity); return INTERNAL_CALL_Internal_Raycast(this, ref direction, distance, ref f, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_Raycast(Collider2D self, ref Vector2 direction, float distance, ref ContactFilter2D contactFilter, RaycastHit2D[] results);
        public int Cast(Vector2 direction, RaycastHit2D[] results, float distance = float.PositiveInfinity, bool ignoreSiblingColliders = true) { ContactFilter2D f = new ContactFilter2D().NoFilter(); f.useTriggers = Physics2D.queriesHitTriggers; return INTERNAL_CALL_Internal_Cast(this, ref direction, ref f, distance, ignoreSiblingColliders, results); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_Cast(Collider2D self, ref Vector2 direction, ref ContactFilter2D contactFilter, float distance, bool ignoreSiblingColliders, RaycastHit2D[] results);
    }

    public partial class CircleCollider2D : Collider2D
    {
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class BoxCollider2D : Collider2D
    {
        public Vector2 size { get { Vector2 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_size(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_size(ref Vector2 value);
        public extern bool autoTiling { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class EdgeCollider2D : Collider2D
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Reset();
        public extern int edgeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int pointCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector2[] points { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class CapsuleCollider2D : Collider2D
    {
        public Vector2 size { get { Vector2 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_size(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_size(ref Vector2 value);
        public extern CapsuleDirection2D direction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class CompositeCollider2D : Collider2D
    {
        public extern int geometryType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int generationType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float vertexDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void GenerateGeometry() { INTERNAL_CALL_GenerateGeometry(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_GenerateGeometry(CompositeCollider2D self);
        public int GetPathPointCount(int index) { return Internal_GetPathPointCount(index); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern int Internal_GetPathPointCount(int index);
        public int GetPath(int index, Vector2[] points) { return Internal_GetPath(index, points); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern int Internal_GetPath(int index, Vector2[] points);
        public extern int pathCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int pointCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial class PolygonCollider2D : Collider2D
    {
        public extern Vector2[] points { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Vector2[] GetPath(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetPath(int index, Vector2[] points);
        public extern int pathCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetTotalPointCount();
        public void CreatePrimitive(int sides, Vector2 scale, Vector2 offset) { INTERNAL_CALL_CreatePrimitive(this, sides, ref scale, ref offset); }
        public void CreatePrimitive(int sides) { Vector2 one = new Vector2 { x = 1f, y = 1f }; CreatePrimitive(sides, one, new Vector2()); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_CreatePrimitive(PolygonCollider2D self, int sides, ref Vector2 scale, ref Vector2 offset);
        public extern bool autoTiling { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class Joint2D : Behaviour
    {
        public extern Rigidbody2D connectedBody { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enableCollision { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float breakForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float breakTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 GetReactionForce(float timeStep) { Vector2 v; Internal_GetReactionForce(this, timeStep, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_GetReactionForce(Joint2D joint, float timeStep, out Vector2 value);
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float INTERNAL_CALL_GetReactionTorque(Joint2D self, float timeStep);
    }

    public partial class AnchoredJoint2D : Joint2D
    {
        public Vector2 anchor { get { Vector2 v; INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_anchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_anchor(ref Vector2 value);
        public Vector2 connectedAnchor { get { Vector2 v; INTERNAL_get_connectedAnchor(out v); return v; } set { INTERNAL_set_connectedAnchor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_connectedAnchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_connectedAnchor(ref Vector2 value);
        public extern bool autoConfigureConnectedAnchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class SpringJoint2D : AnchoredJoint2D
    {
        public extern bool autoConfigureDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float distance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float dampingRatio { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class DistanceJoint2D : AnchoredJoint2D
    {
        public extern bool autoConfigureDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float distance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool maxDistanceOnly { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class FrictionJoint2D : AnchoredJoint2D
    {
        public extern float maxForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class HingeJoint2D : AnchoredJoint2D
    {
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointMotor2D motor { get { JointMotor2D v; INTERNAL_get_motor(out v); return v; } set { INTERNAL_set_motor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_motor(ref JointMotor2D value);
        public JointAngleLimits2D limits { get { JointAngleLimits2D v; INTERNAL_get_limits(out v); return v; } set { INTERNAL_set_limits(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_limits(out JointAngleLimits2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_limits(ref JointAngleLimits2D value);
        public extern int limitState { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float referenceAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float INTERNAL_CALL_GetMotorTorque(HingeJoint2D self, float timeStep);
    }

    public partial class RelativeJoint2D : Joint2D
    {
        public extern float maxForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float correctionScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool autoConfigureOffset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 linearOffset { get { Vector2 v; INTERNAL_get_linearOffset(out v); return v; } set { INTERNAL_set_linearOffset(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_linearOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_linearOffset(ref Vector2 value);
        public extern float angularOffset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 target { get { Vector2 v; INTERNAL_get_target(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_target(out Vector2 value);
    }

    public partial class SliderJoint2D : AnchoredJoint2D
    {
        public extern bool autoConfigureAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointMotor2D motor { get { JointMotor2D v; INTERNAL_get_motor(out v); return v; } set { INTERNAL_set_motor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_motor(ref JointMotor2D value);
        public JointTranslationLimits2D limits { get { JointTranslationLimits2D v; INTERNAL_get_limits(out v); return v; } set { INTERNAL_set_limits(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_limits(out JointTranslationLimits2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_limits(ref JointTranslationLimits2D value);
        public extern int limitState { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float referenceAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointTranslation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public float GetMotorForce(float timeStep) { return INTERNAL_CALL_GetMotorForce(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float INTERNAL_CALL_GetMotorForce(SliderJoint2D self, float timeStep);
    }

    public partial class TargetJoint2D : Joint2D
    {
        public Vector2 anchor { get { Vector2 v; INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_anchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_anchor(ref Vector2 value);
        public Vector2 target { get { Vector2 v; INTERNAL_get_target(out v); return v; } set { INTERNAL_set_target(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_target(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_target(ref Vector2 value);
        public extern bool autoConfigureTarget { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float dampingRatio { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class FixedJoint2D : AnchoredJoint2D
    {
        public extern float dampingRatio { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float referenceAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial class WheelJoint2D : AnchoredJoint2D
    {
        public JointSuspension2D suspension { get { JointSuspension2D v; INTERNAL_get_suspension(out v); return v; } set { INTERNAL_set_suspension(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_suspension(out JointSuspension2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_suspension(ref JointSuspension2D value);
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointMotor2D motor { get { JointMotor2D v; INTERNAL_get_motor(out v); return v; } set { INTERNAL_set_motor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_motor(ref JointMotor2D value);
        public extern float jointTranslation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float INTERNAL_CALL_GetMotorTorque(WheelJoint2D self, float timeStep);
    }

    public partial class Effector2D : Behaviour
    {
        public extern bool useColliderMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int colliderMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool requiresCollider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool designedForTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool designedForNonTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial class AreaEffector2D : Effector2D
    {
        public extern float forceAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useGlobalAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float forceMagnitude { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float forceVariation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float drag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularDrag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int forceTarget { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class BuoyancyEffector2D : Effector2D
    {
        public extern float surfaceLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float density { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float linearDrag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularDrag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float flowAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float flowMagnitude { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float flowVariation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class PointEffector2D : Effector2D
    {
        public extern float forceMagnitude { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float forceVariation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float distanceScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float drag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularDrag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int forceSource { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int forceTarget { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int forceMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class PlatformEffector2D : Effector2D
    {
        public extern bool useOneWay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useOneWayGrouping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useSideFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useSideBounce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float surfaceArc { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float sideArc { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float rotationalOffset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class SurfaceEffector2D : Effector2D
    {
        public extern float speed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float speedVariation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float forceScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useContactForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useBounce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class PhysicsMaterial2D : Object
    {
        public PhysicsMaterial2D() { Internal_Create(this, null); }
        public PhysicsMaterial2D(string name) { Internal_Create(this, name); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_Create(PhysicsMaterial2D material, string name);
        public extern float bounciness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float friction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class ConstantForce2D : Behaviour
    {
        public Vector2 force { get { Vector2 v; INTERNAL_get_force(out v); return v; } set { INTERNAL_set_force(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_force(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_force(ref Vector2 value);
        public Vector2 relativeForce { get { Vector2 v; INTERNAL_get_relativeForce(out v); return v; } set { INTERNAL_set_relativeForce(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_get_relativeForce(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void INTERNAL_set_relativeForce(ref Vector2 value);
        public extern float torque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
