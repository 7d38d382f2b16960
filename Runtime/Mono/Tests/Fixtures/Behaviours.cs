// Script behaviours of the behaviour tests; each records its calls.
using System;
using System.Collections;
using System.Runtime.CompilerServices;
using SorviEngine;

namespace GameCode
{
    public static class Calls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Record(string call);
    }

    public class Lifecycle : MonoBehaviour
    {
        void Awake() { Calls.Record("Awake"); }
        void OnEnable() { Calls.Record("OnEnable"); }
        void Start() { Calls.Record("Start"); }
        void Update() { Calls.Record("Update"); }
        void FixedUpdate() { Calls.Record("FixedUpdate"); }
        void LateUpdate() { Calls.Record("LateUpdate"); }
        void OnDisable() { Calls.Record("OnDisable"); }
        void OnDestroy() { Calls.Record("OnDestroy"); }
        void OnApplicationQuit() { Calls.Record("OnApplicationQuit"); }
    }

    // Hears every rect transform whose driven properties are to be set again.
    public class DrivenPropertiesListener : MonoBehaviour
    {
        void Awake() { RectTransform.reapplyDrivenProperties += Reapply; }
        void OnDestroy() { RectTransform.reapplyDrivenProperties -= Reapply; }
        static void Reapply(RectTransform driven) { Calls.Record("Reapply " + driven.name); }
    }

    public class ThrowingAwake : MonoBehaviour
    {
        void Awake() { Calls.Record("Awake"); throw new InvalidOperationException("awake failed"); }
        void OnEnable() { Calls.Record("OnEnable"); }
        void Update() { Calls.Record("Update"); }
    }

    [DefaultExecutionOrder(10)]
    public class RunsLate : MonoBehaviour
    {
        void Update() { Calls.Record("RunsLate"); }
    }
    [DefaultExecutionOrder(-5)]
    public class RunsEarly : MonoBehaviour
    {
        void Update() { Calls.Record("RunsEarly"); }
    }
    public class RunsDefault : MonoBehaviour
    {
        void Update() { Calls.Record("RunsDefault"); }
    }

    public class Foo : MonoBehaviour
    {
        void Update(int frame) { Calls.Record("Update"); }
        IEnumerator Awake() { Calls.Record("Awake"); yield return null; }
        void OnRenderImage(RenderTexture source) {}
        void LateUpdate() { Calls.Record("LateUpdate"); }
    }

    public class BaseUpdate : MonoBehaviour
    {
        protected virtual void Update() { Calls.Record("BaseUpdate"); }
    }
    public class DerivedUpdate : BaseUpdate
    {
        protected override void Update() { Calls.Record("DerivedUpdate"); }
        static void FixedUpdate() { Calls.Record("StaticFixedUpdate"); }
    }

    public class FilterWithObject : MonoBehaviour
    {
        void OnRenderImage(object source, RenderTexture destination) {}
    }

    public class OpaqueLDRFilter : MonoBehaviour
    {
        void Start() { Calls.Record("Start"); }
        [ImageEffectOpaque, ImageEffectTransformsToLDR]
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Calls.Record("OnRenderImage " + (source == null) + " " + (destination == null));
        }
    }

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start()
        {
            Calls.Record("Start.1");
            yield return null;
            Calls.Record("Start.2");
        }
    }
}

namespace GameCode
{
    public class Coroutines : MonoBehaviour
    {
        Coroutine awaited;
        IEnumerator kept;

        IEnumerator YieldNull() { Calls.Record("null.1"); yield return null; Calls.Record("null.2"); }
        IEnumerator WaitOne() { Calls.Record("wait.1"); yield return new WaitForSeconds(1); Calls.Record("wait.2"); }
        IEnumerator EndOfFrame() { Calls.Record("eof.1"); yield return new WaitForEndOfFrame(); Calls.Record("eof.2"); }
        IEnumerator WaitNaN() { Calls.Record("nan.1"); yield return new WaitForSeconds(float.NaN); Calls.Record("nan.2"); }
        IEnumerator Loop() { while (true) { Calls.Record("loop"); yield return null; } }
        IEnumerator Named() { while (true) { Calls.Record("named"); yield return null; } }
        IEnumerator Awaited() { yield return null; yield return null; Calls.Record("awaited.done"); }
        IEnumerator Waiter(string tag) { Calls.Record(tag + ".1"); yield return awaited; Calls.Record(tag + ".2"); }
        IEnumerator Nested() { Calls.Record("outer.1"); yield return YieldNull(); Calls.Record("outer.2"); }
        IEnumerator Immediate() { Calls.Record("immediate"); yield break; }
        IEnumerator Throws() { Calls.Record("throws.1"); yield return null; throw new InvalidOperationException("step failed"); }
        IEnumerator TakesFloat(float value) { Calls.Record("float:" + value); yield return null; }

        public void StartNull() { StartCoroutine(YieldNull()); }
        public void StartWait() { StartCoroutine(WaitOne()); }
        public void StartEndOfFrame() { StartCoroutine(EndOfFrame()); }
        public void StartNaN() { StartCoroutine(WaitNaN()); }
        public void StartNested() { StartCoroutine(Nested()); }
        public void StartThrows() { StartCoroutine(Throws()); }
        public void StartImmediate() { Calls.Record(StartCoroutine(Immediate()) == null ? "no coroutine" : "coroutine"); }
        public void StartWaiters()
        {
            awaited = StartCoroutine(Awaited());
            StartCoroutine(Waiter("first"));
            StartCoroutine(Waiter("second"));
        }
        public void StartKept() { kept = Loop(); StartCoroutine(kept); }
        public void StopKept() { StopCoroutine(kept); }
        public void StartNamed() { StartCoroutine("Named"); StartCoroutine("Named"); }
        public void StopNamed() { StopCoroutine("Named"); }
        public void StopAll() { StopAllCoroutines(); }
        public void StartWithInt() { StartCoroutine("TakesFloat", 3); }

        void Tick() { Calls.Record("tick"); }
        void TakesArgument(int value) { Calls.Record("argument"); }
        public void Repeat(float rate)
        {
            try
            {
                InvokeRepeating("Tick", 0.5f, rate);
                Calls.Record("scheduled:" + IsInvoking("Tick"));
            }
            catch (SorviException e)
            {
                Calls.Record(e.GetType().Name + ":" + e.Message);
            }
        }
        public void InvokeTick(float time) { Invoke("Tick", time); }
        public void InvokeWithParameter() { Invoke("TakesArgument", 0); }
        public void CancelTick() { CancelInvoke("Tick"); }
        public void CancelEverything() { CancelInvoke(); Calls.Record("invoking:" + IsInvoking()); }

        public void NullComponent()
        {
            try
            {
                GetComponent((Type)null);
            }
            catch (ArgumentException e)
            {
                Calls.Record(e.GetType().Name + ":" + e.Message);
            }
        }
        public void OwnComponent() { Calls.Record(GetComponent(typeof(Coroutines)) == this ? "found self" : "not found"); }
        public void ByName() { Calls.Record(GetComponent("Coroutines") == this ? "found by name" : "not found by name"); }
        public void Send(string name) { SendMessage(name, 5, SendMessageOptions.RequireReceiver); }
        public void Broadcast(string name) { BroadcastMessage(name, null, SendMessageOptions.DontRequireReceiver); }
        void Receive(int value) { Calls.Record("Receive:" + value); }
        void ReceiveTwo(int a, int b) { Calls.Record("ReceiveTwo"); }
        void NoArgument() { Calls.Record("NoArgument"); }
        public void Disable() { enabled = false; }
    }
}

namespace GameCode
{
    public class Settings : ScriptableObject
    {
        void Awake() { Calls.Record("Settings.Awake"); }
        void OnEnable() { Calls.Record("Settings.OnEnable"); }
        void OnDisable() { Calls.Record("Settings.OnDisable"); }
    }

    // A behaviour named like an engine class.
    public class Camera : MonoBehaviour {}

    public class Scripted : MonoBehaviour
    {
        public static void MakeByName() { Calls.Record(ScriptableObject.CreateInstance("Settings") != null ? "made" : "none"); }
        public static void MakeWithNew() { var s = new Settings(); Calls.Record(s != null ? "new made" : "none"); }
        public static void MakeMissing() { Calls.Record(ScriptableObject.CreateInstance("Nothing") == null ? "null" : "made"); }
        public void CountBehaviours() { Calls.Record("found " + SorviEngine.Object.FindObjectsOfType(typeof(Scripted)).Length); }
        public void DestroyOwnObject() { SorviEngine.Object.Destroy(gameObject); Calls.Record("enabled " + enabled); }
    }
}

namespace GameCode
{
    public interface IMarker {}
    public class Marked : MonoBehaviour, IMarker {}
    public class MarkedMore : Marked {}

    public static class Lists
    {
        public static System.Collections.Generic.List<Component> Make(int capacity)
        {
            var list = new System.Collections.Generic.List<Component>(capacity);
            return list;
        }
        public static int Capacity(System.Collections.Generic.List<Component> list) { return list.Capacity; }
    }
}

namespace GameCode
{
    public static class Collector
    {
        // Finalises what is garbage now (managed Coroutine objects among it).
        public static void Run() { GC.Collect(); GC.WaitForPendingFinalizers(); }
    }
}

namespace GameCode
{
    // Two method names whose 32-bit hashes of the method cache are equal.
    public class SameHash : MonoBehaviour
    {
        void M80580() { Calls.Record("M80580"); }
        void M278083() { Calls.Record("M278083"); }
    }
}

namespace GameCode
{
    public class Awaiting : MonoBehaviour
    {
        Coroutine target;
        IEnumerator Endless() { while (true) yield return null; }
        IEnumerator Short() { yield break; }
        IEnumerator Finished() { yield return null; }
        IEnumerator WaitFor(string tag) { Calls.Record(tag + ".1"); yield return target; Calls.Record(tag + ".2"); }
        public void WaitForStopped()
        {
            target = StartCoroutine(Endless());
            StartCoroutine(WaitFor("stopped"));
            StopCoroutine(target);
        }
        public void StartFinished() { target = StartCoroutine(Finished()); }
        public void WaitForFinished() { StartCoroutine(WaitFor("finished")); }
    }
}

namespace GameCode
{
    public class HasGUI : MonoBehaviour
    {
        void OnGUI() { Calls.Record("OnGUI"); }
    }
}

namespace GameCode
{
    public class SelfDestroying : MonoBehaviour
    {
        void Awake() { Calls.Record("Awake"); SorviEngine.Object.DestroyImmediate(gameObject); }
        void OnEnable() { Calls.Record("OnEnable"); }
        void Start() { Calls.Record("Start"); }
        void OnDestroy() { Calls.Record("OnDestroy"); SorviEngine.Object.DestroyImmediate(gameObject); }
    }
}
