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
