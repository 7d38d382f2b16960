// Case tables of the core bindings: every public static method of a *Cases
// class is one case. It answers "" when it holds, "log:<text>" when it holds
// if the engine logged that text during the call, and a description of what
// went wrong otherwise.
using System;
using SorviEngine;
using Object = SorviEngine.Object;

namespace GameCode
{
    static class Check
    {
        // "" when the action raises the exception of that class with that message.
        public static string Raises(Action action, string exceptionClass, string message)
        {
            try
            {
                action();
            }
            catch (Exception e)
            {
                if (e.GetType().Name != exceptionClass || e.Message != message)
                    return "raised " + e.GetType().Name + " \"" + e.Message + "\"";
                return "";
            }
            return "raised nothing";
        }
        // The null reference of a member of an object whose engine object was destroyed.
        public static string RaisesDestroyed(Action action, string type)
        {
            return Raises(action, "NullReferenceException",
                          "The object of type '" + type + "' has been destroyed but you are still trying to access it.");
        }
        public static string Equal(object expected, object actual, string what)
        {
            return object.Equals(expected, actual) ? "" : what + ": expected " + expected + ", got " + actual;
        }
        public static string Near(float expected, float actual, string what)
        {
            return Math.Abs(expected - actual) < 1e-4f ? "" : what + ": expected " + expected + ", got " + actual;
        }
        public static string All(params string[] results)
        {
            foreach (string result in results)
                if (result != "")
                    return result;
            return "";
        }
        // Calls a non-public static method of the engine assembly, unwrapping
        // what it raises.
        public static object CallHidden(Type type, string method, params object[] arguments)
        {
            try
            {
                return type.GetMethod(method, System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic |
                                      System.Reflection.BindingFlags.Public, null,
                                      Array.ConvertAll(arguments, a => a == null ? typeof(Object) : a.GetType()), null).Invoke(null, arguments);
            }
            catch (System.Reflection.TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }
        // A game object whose engine object is gone.
        public static GameObject Destroyed()
        {
            GameObject gameObject = new GameObject("Doomed");
            Object.DestroyImmediate(gameObject);
            return gameObject;
        }
    }

    public static class FrameBindingCases
    {
        public static string StubRaisesNotImplemented()
        {
            return Check.Raises(() => Check.CallHidden(typeof(ShaderVariantCollection.ShaderVariant), "ValidateVariant"),
                                "SorviException",
                                "binding not implemented: SorviEngine.ShaderVariantCollection/ShaderVariant::ValidateVariant");
        }
        public static string DestroyedObjectRaisesNullReferenceNamingItsType()
        {
            GameObject gone = Check.Destroyed();
            return Check.All(Check.RaisesDestroyed(() => { string n = gone.name; }, "GameObject"),
                             Check.RaisesDestroyed(() => { gone.layer = 3; }, "GameObject"),
                             Check.RaisesDestroyed(() => { Transform t = gone.transform; }, "GameObject"));
        }
        public static string OneWrapperPerObject()
        {
            GameObject box = new GameObject("Box");
            string result = Check.Equal(true, object.ReferenceEquals(box.transform, box.transform), "same wrapper");
            Object.DestroyImmediate(box);
            return result;
        }
        public static string LongStringsConvertWhole()
        {
            GameObject box = new GameObject(new string('\u20ac', 256));
            string result = Check.Equal(768, System.Text.Encoding.UTF8.GetByteCount(box.name), "bytes");
            result = Check.All(result, Check.Equal(new string('\u20ac', 256), box.name, "name"));
            Object.DestroyImmediate(box);
            return result;
        }
        public static string InstanceIdOffsetIsTheObjectsOwn()
        {
            return Check.Equal(IntPtr.Size, Check.CallHidden(typeof(Object), "GetOffsetOfInstanceIDInCPlusPlusObject"), "offset");
        }
    }

    // The value holders (curve, gradient, rect offset) keep their engine record
    // in m_Ptr; a holder without one raises "GetRef".
    public static class ValueHolderCases
    {
        public static string RectOffsetEdgesAreSeparateFields()
        {
            RectOffset offset = new RectOffset();
            offset.left = 2;
            offset.right = 3;
            offset.top = 4;
            offset.bottom = 5;
            return Check.All(Check.Equal(2, offset.left, "left"), Check.Equal(3, offset.right, "right"),
                             Check.Equal(4, offset.top, "top"), Check.Equal(5, offset.bottom, "bottom"));
        }
        public static string CurveKeysComeBackInTimeOrder()
        {
            AnimationCurve curve = new AnimationCurve();
            curve.AddKey(1, 3);
            curve.AddKey(0, 1);
            return Check.All(Check.Equal(2, curve.length, "length"), Check.Near(1, curve[0].m_Value, "key 0"),
                             Check.Near(3, curve[1].m_Value, "key 1"), Check.Equal(-1, curve.AddKey(1, 7), "same time"),
                             Check.Raises(() => { Keyframe k = curve[2]; }, "IndexOutOfRangeException", "GetKey"),
                             Check.Raises(() => { Keyframe k = curve[-1]; }, "IndexOutOfRangeException", "GetKey"));
        }
        public static string GradientModeIsStoredUnchanged()
        {
            Gradient gradient = new Gradient();
            gradient.mode = 7;
            return Check.Equal(7, gradient.mode, "mode");
        }
        public static string HolderWithoutRecordRaisesGetRef()
        {
            RectOffset offset = new RectOffset();
            Gradient gradient = new Gradient();
            AnimationCurve curve = new AnimationCurve();
            typeof(RectOffset).GetMethod("Cleanup", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic).Invoke(offset, null);
            typeof(Gradient).GetMethod("Cleanup", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic).Invoke(gradient, null);
            typeof(AnimationCurve).GetMethod("Cleanup", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic).Invoke(curve, null);
            return Check.All(Check.Raises(() => { int l = offset.left; }, "NullReferenceException", "GetRef"),
                             Check.Raises(() => { gradient.mode = 1; }, "NullReferenceException", "GetRef"),
                             Check.Raises(() => { int n = curve.length; }, "NullReferenceException", "GetRef"));
        }
    }

    // Event callbacks run through the weak-listener binding, and resources
    // loaded asynchronously.
    public static class EventBindingCases
    {
        class Listener
        {
            public string calls = "";
            public void First(string value) { calls += "1" + value; }
            public void Second(string value) { calls += "2"; throw new InvalidOperationException("second failed"); }
            public void Third(string value) { calls += "3" + value; }
        }
        static void Invoke(object target, object[] parameters)
        {
            IntPtr[] methods = Array.ConvertAll(new[] { "First", "Second", "Third" },
                                                n => typeof(Listener).GetMethod(n).MethodHandle.Value);
            System.Runtime.InteropServices.GCHandle handle = System.Runtime.InteropServices.GCHandle.Alloc(methods);
            try
            {
                typeof(WeakListenerBindings)
                    .GetMethod("InvokeCallbacks", System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic)
                    .Invoke(null, new object[] { target, System.Runtime.InteropServices.GCHandle.ToIntPtr(handle), parameters });
            }
            finally
            {
                handle.Free();
            }
        }
        public static string InvokeCallbacksGoesOnAfterAThrow()
        {
            Listener listener = new Listener();
            Invoke(listener, new object[] { "x" });
            string result = Check.Equal("1x23x", listener.calls, "calls");
            return result != "" ? result : "log:Error Invoking SorviEventInvalidOperationException: second failed";
        }
        public static string InvokeCallbacksWithoutTargetDoesNothing()
        {
            Invoke(null, new object[] { "x" });
            return "";
        }
        public static string LoadAsyncOfAPathWithoutResourcesIsDoneAtOnce()
        {
            ResourceRequest request = Resources.LoadAsync("Nothing\\Here", typeof(Texture));
            return Check.All(Check.Equal(true, request != null, "request"), Check.Equal(true, request.isDone, "isDone"),
                             Check.Near(1, request.progress, "progress"), Check.Equal(null, request.asset, "asset"),
                             Check.Raises(() => Resources.LoadAsync("x", null), "NullReferenceException", "(null)"));
        }
    }

    public static class ObjectBindingCases
    {
        public static string ToStringOfNullAndOfAGameObject()
        {
            GameObject box = new GameObject("Box");
            string result = Check.All(Check.Equal("null", Check.CallHidden(typeof(Object), "ToString", new object[] { null }), "null"),
                                      Check.Equal("Box (SorviEngine.GameObject)", box.ToString(), "box"));
            Object.DestroyImmediate(box);
            return result;
        }
        public static string CreatePrimitiveKinds()
        {
            string result = Check.Equal(null, GameObject.CreatePrimitive((PrimitiveType)6), "kind 6");
            string[] names = { "Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad" };
            for (int kind = 0; kind < 6 && result == ""; ++kind)
            {
                GameObject primitive = GameObject.CreatePrimitive((PrimitiveType)kind);
                result = Check.Equal(names[kind], primitive != null ? primitive.name : null, "kind " + kind);
                Object.DestroyImmediate(primitive);
            }
            return result;
        }
        public static string LayerOutOfRangeIsLoggedAndKept()
        {
            GameObject box = new GameObject("Box");
            box.layer = 31;
            box.layer = 32;
            box.layer = -1;
            string result = Check.Equal(31, box.layer, "layer");
            Object.DestroyImmediate(box);
            return result != "" ? result : "log:A game object can only be in one layer. The layer needs to be in the range [0...31]";
        }
        public static string UnknownTagRaises()
        {
            return Check.Raises(() => GameObject.FindGameObjectsWithTag("Nope"), "SorviException", "Tag: Nope is not defined.");
        }
        public static string NameAndActivation()
        {
            GameObject box = new GameObject();
            string result = Check.Equal("New Game Object", box.name, "default name");
            box.name = "Crate";
            box.SetActive(false);
            result = Check.All(result, Check.Equal("Crate", box.name, "name"), Check.Equal(false, box.activeSelf, "activeSelf"),
                               Check.Equal(false, box.activeInHierarchy, "activeInHierarchy"), Check.Equal(false, box.isStatic, "isStatic"));
            Object.DestroyImmediate(box);
            return result;
        }
    }

    public static class ObjectQueryCases
    {
        public static string FindByPath()
        {
            GameObject root = new GameObject("FindRoot");
            GameObject child = new GameObject("Leaf");
            child.transform.SetParent(root.transform, false);
            string result = Check.All(Check.Equal(child, GameObject.Find("FindRoot/Leaf"), "path"),
                                      Check.Equal(child, GameObject.Find("/FindRoot/Leaf"), "anchored"),
                                      Check.Equal(null, GameObject.Find("/Leaf"), "anchored child"),
                                      Check.Equal(child, GameObject.Find("Leaf"), "by name"));
            Object.DestroyImmediate(root);
            return result;
        }
        public static string UndefinedTagIsLoggedAndKept()
        {
            GameObject box = new GameObject("Box");
            box.tag = "Nope";
            Object.DestroyImmediate(box);
            return "log:Tag: Nope is not defined.";
        }
        public static string MainThreadOnly()
        {
            string result = "";
            System.Threading.Thread worker = new System.Threading.Thread(() =>
                result = Check.Raises(() => Check.CallHidden(typeof(Object), "EnsureRunningOnMainThread"), "SorviException",
                                      "EnsureRunningOnMainThread can only be called from the main thread"));
            worker.Start();
            worker.Join();
            return Check.All(result, Check.Equal(null, Check.CallHidden(typeof(Object), "EnsureRunningOnMainThread"), "main"));
        }
        public static string NoObjectHasTheIdZero()
        {
            return Check.Equal(false, Check.CallHidden(typeof(Object), "DoesObjectWithInstanceIDExist", 0), "id 0");
        }
        public static string ComponentsInChildrenAndParents()
        {
            GameObject root = new GameObject("Root");
            GameObject child = new GameObject("Child");
            child.transform.SetParent(root.transform, false);
            string result = Check.All(Check.Equal(child.transform, root.GetComponentsInChildren(typeof(Transform), true)[1], "children"),
                                      Check.Equal(child.transform, child.GetComponentInParent(typeof(Transform)), "start object first"),
                                      Check.Equal(2, root.GetComponentsInChildren(typeof(Transform), true).Length, "count"),
                                      Check.Raises(() => root.GetComponentInParent(null), "ArgumentException", "Type cannot be null."));
            Object.DestroyImmediate(root);
            return result;
        }
    }

    public class InvokeProbe : MonoBehaviour
    {
        void Tick() {}
    }

    public static class BehaviourBindingCases
    {
        public static string RepeatRateTooSmallRaises()
        {
            GameObject box = new GameObject("Box");
            InvokeProbe probe = box.AddComponent<InvokeProbe>();
            string result = Check.All(Check.Raises(() => probe.InvokeRepeating("Tick", 1, 0.000001f), "SorviException",
                                                   "Invoke repeat rate has to be larger than 0.00001F)"),
                                      Check.Equal(false, probe.IsInvoking("Tick"), "nothing queued"),
                                      Check.Raises(() => probe.StopCoroutine((Coroutine)null), "NullReferenceException", "(null)"));
            Object.DestroyImmediate(box);
            return result;
        }
    }

    public static class SceneBindingCases
    {
        public static string SceneIndexOutOfRange()
        {
            int count = SorviEngine.SceneManagement.SceneManager.sceneCount;
            return Check.All(Check.Raises(() => SorviEngine.SceneManagement.SceneManager.GetSceneAt(count), "IndexOutOfRangeException",
                                          "Scene index \"" + count + "\" is out of range."),
                             Check.Raises(() => SorviEngine.SceneManagement.SceneManager.GetSceneAt(-1), "IndexOutOfRangeException",
                                          "Scene index \"-1\" is out of range."));
        }
        public static string CreateSceneChecksTheName()
        {
            return Check.Raises(() => SorviEngine.SceneManagement.SceneManager.CreateScene(""), "ArgumentException",
                                "The input scene name cannot be empty");
        }
        public static string ResourcesCheckTheirArguments()
        {
            return Check.All(Check.Raises(() => Resources.Load("a", null), "NullReferenceException", "(null)"),
                             Check.Raises(() => Resources.LoadAll(null, typeof(Object)), "ArgumentException", "Input path is null."),
                             Check.Raises(() => Resources.GetBuiltinResource(typeof(Object), ""), "ArgumentException", "Invalid path"),
                             Check.Equal(0, Resources.LoadAll("nothing/here", typeof(Object)).Length, "empty"));
        }
        public static string OperationWithoutRecordRaisesGetRef()
        {
            AsyncOperation none = new AsyncOperation();
            return Check.All(Check.Raises(() => { bool d = none.isDone; }, "NullReferenceException", "GetRef"),
                             Check.Raises(() => { none.priority = -5; }, "NullReferenceException", "GetRef"));
        }
        public static string UnloadOfAnUnknownSceneRaises()
        {
            return Check.Raises(() => SorviEngine.SceneManagement.SceneManager.UnloadSceneAsync("NoSuchScene"), "ArgumentException",
                                "Scene to unload is invalid");
        }
        public static string UnknownHandleFindsNothing()
        {
            var none = new SorviEngine.SceneManagement.Scene();
            return Check.All(Check.Equal(false, none.IsValid(), "valid"), Check.Equal(-1, none.buildIndex, "build index"),
                             Check.Equal(null, none.name, "name"), Check.Equal(0, none.rootCount, "roots"),
                             Check.Raises(() => SorviEngine.SceneManagement.SceneManager.SetActiveScene(none), "ArgumentException",
                                          "SceneManager.SetActiveScene failed; invalid scene"),
                             Check.Equal("", SorviEngine.SceneManagement.SceneUtility.GetScenePathByBuildIndex(99), "path"));
        }
    }

    public static class TransformBindingCases
    {
        static GameObject Parent(int children)
        {
            GameObject parent = new GameObject("Parent");
            for (int i = 0; i < children; ++i)
                new GameObject("Child" + i).transform.SetParent(parent.transform, false);
            return parent;
        }
        public static string ChildOutOfBounds()
        {
            GameObject parent = Parent(2);
            Transform t = parent.transform;
            string result = Check.All(Check.Raises(() => t.GetChild(-1), "SorviException", "Transform child out of bounds"),
                                      Check.Raises(() => t.GetChild(2), "SorviException", "Transform child out of bounds"),
                                      Check.Equal("Child1", t.GetChild(1).name, "last child"), Check.Equal(2, t.childCount, "count"));
            Object.DestroyImmediate(parent);
            return result;
        }
        public static string SiblingIndexClamps()
        {
            GameObject parent = Parent(3);
            Transform first = parent.transform.GetChild(0);
            first.SetSiblingIndex(1000);
            string result = Check.Equal(2, first.GetSiblingIndex(), "after 1000");
            first.SetSiblingIndex(-5);
            result = Check.All(result, Check.Equal(0, first.GetSiblingIndex(), "after -5"),
                               Check.Equal(0, parent.transform.GetSiblingIndex(), "root"));
            Object.DestroyImmediate(parent);
            return result;
        }
        public static string RotateAroundLocalHalfTurn()
        {
            GameObject box = new GameObject("Box");
            box.transform.localRotation = new Quaternion(0, (float)Math.Sin(Math.PI / 4), 0, (float)Math.Cos(Math.PI / 4));
            box.transform.Rotate(new Vector3(0, 0, 2), 180.0f);
            // Local z turned half a turn after a quarter turn about y: q = qy * qz.
            Quaternion q = box.transform.localRotation;
            float s = (float)Math.Sin(Math.PI / 4);
            string result = Check.All(Check.Near(s, q.x, "x"), Check.Near(0, q.y, "y"), Check.Near(s, q.z, "z"), Check.Near(0, q.w, "w"));
            Object.DestroyImmediate(box);
            return result;
        }
        public static string ZeroAxisDoesNothing()
        {
            GameObject box = new GameObject("Box");
            box.transform.Rotate(new Vector3(0, 0, 0), 90.0f);
            string result = Check.Near(1, box.transform.localRotation.w, "w");
            Object.DestroyImmediate(box);
            return result;
        }
        public static string LookAtOwnPositionKeepsRotation()
        {
            GameObject box = new GameObject("Box");
            box.transform.position = new Vector3(1, 2, 3);
            box.transform.LookAt(new Vector3(1, 2, 3));
            string result = Check.Near(1, box.transform.rotation.w, "w");
            box.transform.LookAt(new Vector3(1, 2, 4));
            result = Check.All(result, Check.Near(1, box.transform.rotation.w, "forward w"));
            Object.DestroyImmediate(box);
            return result;
        }
        public static string CapacityBelowCountIsLoggedAndClamped()
        {
            GameObject parent = Parent(2);
            parent.transform.hierarchyCapacity = 1;
            string result = Check.All(Check.Equal(3, parent.transform.hierarchyCount, "count"),
                                      Check.Equal(3, parent.transform.hierarchyCapacity, "capacity"));
            Object.DestroyImmediate(parent);
            return result != "" ? result : "log:Changing desired transform hierarchy capacity (1) to the current transform count (3)";
        }
        public static string RectTransformValues()
        {
            GameObject ui = new GameObject("UI");
            RectTransform rect = ui.AddComponent<RectTransform>();
            if (rect == null)
                return "no rect transform";
            rect.anchorMin = new Vector2 { x = 0.25f, y = 0.5f };
            rect.sizeDelta = new Vector2 { x = 100, y = 50 };
            string result = Check.All(Check.Near(0.25f, rect.anchorMin.x, "anchorMin.x"), Check.Near(0.5f, rect.anchorMin.y, "anchorMin.y"),
                                      Check.Near(100, rect.rect.m_Width, "width"), Check.Near(50, rect.rect.m_Height, "height"));
            Object.DestroyImmediate(ui);
            return result;
        }
        public static string ParentsAndConversions()
        {
            GameObject parent = Parent(1);
            Transform child = parent.transform.GetChild(0);
            parent.transform.position = new Vector3(10, 0, 0);
            string result = Check.All(Check.Equal(parent.transform, child.parent, "parent"), Check.Equal(parent.transform, child.root, "root"),
                                      Check.Near(10, child.position.x, "child follows"), Check.Equal(true, child.IsChildOf(parent.transform), "is child"),
                                      Check.Near(11, child.TransformPoint(new Vector3(1, 0, 0)).x, "point"),
                                      Check.Equal(child, parent.transform.Find("Child0"), "find"),
                                      Check.Raises(() => child.IsChildOf(null), "NullReferenceException", ""));
            parent.transform.DetachChildren();
            result = Check.All(result, Check.Equal(0, parent.transform.childCount, "detached"), Check.Near(10, child.position.x, "kept pose"));
            Object.DestroyImmediate(child.gameObject);
            Object.DestroyImmediate(parent);
            return result;
        }
    }
}
