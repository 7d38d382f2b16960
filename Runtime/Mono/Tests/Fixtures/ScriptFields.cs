// Classes whose fields the field-serialization tests write and read.
using System;
using System.Collections.Generic;
using SorviEngine;

namespace GameCode
{
    [Serializable]
    public class Labelled
    {
        public string label;
    }

    // The example layout: an int, an unmarked private float, a list of a nested class.
    public class FieldExample : MonoBehaviour
    {
        public int count;
        float speed;
        public List<Labelled> items;
        public void Fill() { count = 5; speed = 3; items = new List<Labelled> { new Labelled { label = "ab" } }; }
        public string Describe() { return count + ":" + speed + ":" + items.Count + ":" + items[0].label; }
    }

    // A GUIStyle field, stored as the style's native record.
    public class StyleHolder : MonoBehaviour
    {
        public GUIStyle style;

        public void Fill()
        {
            style = new GUIStyle();
            style.fontSize = 13;
            style.alignment = TextAnchor.MiddleRight;
            style.SetTextColor(5, new Color(0.25f, 0.5f, 0.75f, 1));
            style.SetPadding(1, 2, 3, 4);
        }
    }

    public class FlagHolder : MonoBehaviour
    {
        public bool flag;
    }

    // Refers to a behaviour that its file holds after it.
    public class PartnerHolder : MonoBehaviour
    {
        public FlagHolder partner;
    }

    public class SwapSample
    {
        public int number;
        public Color32 color;
        public short small;
        public string Describe() { return number.ToString("X") + "|" + color.r + "," + color.a + "|" + small.ToString("X"); }
    }

    public class ByteHolder : MonoBehaviour
    {
        public byte[] bytes;
    }

    [Serializable]
    public class Inner
    {
        public int a;
        public string b;
        public Vector3 v;
    }

    [Serializable, SerializePrivateVariables]
    public class PrivateByClass
    {
        int kept;
    }

    public class FilterBase : MonoBehaviour
    {
        public int baseField;
    }

    // Which fields are serialized, and in which order.
    public class FilterSample : FilterBase
    {
        public int visible;
        [SerializeField] int marked;
        int unmarked;
        public static int shared;
        public readonly int fixedValue;
        public const int Constant = 1;
        [NonSerialized] public int skipped;
        public Action callback;
        public Dictionary<int, int> table;
        public object anything;
        public FilterSample self;
        public FilterInner nested;
        public PrivateByClass privateHolder;
    }

    [Serializable]
    public class FilterInner
    {
        public FilterInner loop;
        public int value;
    }

    // Every field kind of a scene behaviour, read back from a loaded scene.
    public class SceneFields : MonoBehaviour
    {
        public int number;
        public float ratio;
        public string title;
        public int[] values;
        public List<string> names;
        public Inner inner;
        public Inner[] inners;
        public GameObject target;
        public Transform[] transforms;
        public Vector3 position;
        public AnimationCurve curve;
        public RectOffset offset;

        public void Fill()
        {
            GameObject other = gameObject;
            number = 7;
            ratio = 2.5f;
            title = "hello";
            values = new int[] { 1, 2, 3 };
            names = new List<string> { "x", "y" };
            inner = new Inner { a = 4, b = "deep", v = new Vector3 { x = 1, y = 2, z = 3 } };
            inners = new Inner[] { new Inner { a = 5 }, null };
            target = other;
            transforms = new Transform[] { other.GetComponent<Transform>() };
            position = new Vector3 { x = -1, y = 0.5f, z = 9 };
            curve = new AnimationCurve();
            curve.AddKey(0, 1);
            curve.AddKey(1, 3);
            offset = new RectOffset();
            offset.left = 11;
            offset.bottom = 44;
        }

        public string Describe()
        {
            return number + "|" + ratio + "|" + title + "|" + string.Join(",", Array.ConvertAll(values, v => v.ToString())) +
                   "|" + string.Join(",", names.ToArray()) + "|" + inner.a + ":" + inner.b + ":" + inner.v.z + "|" +
                   inners.Length + ":" + inners[0].a + ":" + (inners[1] != null ? inners[1].a.ToString() : "null") + "|" +
                   (target != null ? "target" : "null") + "|" + transforms.Length + ":" +
                   (transforms[0] != null && target != null && transforms[0] == target.GetComponent<Transform>() ? "same" : "other") + "|" + position.x + "," + position.y +
                   "," + position.z + "|" + curve.length + ":" + curve[1].m_Value + "|" + offset.left + "," +
                   offset.bottom;
        }
    }

    // A chain of nested classes nine deep.
    public class DepthRoot : MonoBehaviour { public Depth1 next; }
    [Serializable] public class Depth1 { public Depth2 next; }
    [Serializable] public class Depth2 { public Depth3 next; }
    [Serializable] public class Depth3 { public Depth4 next; }
    [Serializable] public class Depth4 { public Depth5 next; }
    [Serializable] public class Depth5 { public Depth6 next; }
    [Serializable] public class Depth6 { public Depth7 next; }
    [Serializable] public class Depth7 { public Depth8 next; }
    [Serializable] public class Depth8 { public Depth9 next; public int[] list; public int leaf; }
    [Serializable] public class Depth9 { public int end; }

    [Serializable]
    public class CallbackChild : ISerializationCallbackReceiver
    {
        public int value;
        public void OnBeforeSerialize() { Calls.Record("child.before"); }
        public void OnAfterDeserialize() { Calls.Record("child.after:" + value); }
    }

    public class CallbackRoot : ISerializationCallbackReceiver
    {
        public int value;
        public CallbackChild child;
        public void OnBeforeSerialize() { Calls.Record("root.before"); }
        public void OnAfterDeserialize() { Calls.Record("root.after:" + value); }
    }

    public enum Wide : long { A = 1 }
    public enum Small : byte { A = 1, B = 2 }

    // The JSON cases.
    public class JsonSample
    {
        public int a = 1;
        public float[] b = new float[] { 1, 2 };
        public string[] names = new string[] { "kept" };
        public Vector3 v = new Vector3 { x = 1, y = 2, z = 3 };
        public LayerMask mask;
        public AnimationCurve curve;
        public Gradient gradient;
        public int i;
        public bool flag;
        public string text;
        public float f = 0.1f;
        public Small small = Small.B;
        public Wide wide = Wide.A;
        public Inner inner;
        public List<Inner> inners;
        public GameObject target;

        // The script API's entry points: a new object, an overwrite, text and a refused text.
        public static string ThroughUtility()
        {
            JsonSample made = JsonUtility.FromJson<JsonSample>("{\"a\":9,\"text\":\"t\"}");
            JsonUtility.FromJsonOverwrite("{\"i\":4}", made);
            string refused = "none";
            try { JsonUtility.FromJson<JsonSample>("[1]"); }
            catch (ArgumentException e) { refused = e.Message; }
            return made.a + ":" + made.i + ":" + made.text + ":" + JsonUtility.ToJson(new Inner { a = 2 }) + ":" + refused;
        }

        public string Describe()
        {
            return a + "|" + (b == null ? "null" : b.Length.ToString()) + "|" + names.Length + "|" + v.x + "," + v.y + "," + v.z +
                   "|" + mask.m_Mask.ToString("X") + "|" + i + "|" + flag + "|" + text + "|" + (int)small + "|" +
                   (curve == null ? "null" : curve.length.ToString()) + "|" + (gradient == null ? "null" : gradient.mode.ToString()) +
                   "|" + (inner == null ? "null" : inner.a + ":" + inner.b) + "|" + (inners == null ? "null" : inners.Count + ":" + (inners.Count > 0 ? inners[0].a.ToString() : "")) +
                   "|" + (target == null ? "null" : "target");
        }
    }
}
