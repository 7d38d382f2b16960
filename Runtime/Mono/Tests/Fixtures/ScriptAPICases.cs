// The value types and helpers as a game script uses them, each case
// answering "" when every value is the everyday one, else what differed.
// The script API player run calls the same cases inside the player.
using System;
using SorviEngine;
using SorviEngine.Networking;

namespace GameCode
{
    public static class ScriptAPICases
    {
        static string Near(string what, float got, float want, float tolerance)
        {
            return Math.Abs(got - want) <= tolerance ? "" : what + " is " + got.ToString("R") + ", not " + want.ToString("R") + "; ";
        }
        static string Near(string what, Vector3 got, Vector3 want, float tolerance)
        {
            return Near(what + ".x", got.x, want.x, tolerance) + Near(what + ".y", got.y, want.y, tolerance) + Near(what + ".z", got.z, want.z, tolerance);
        }
        static string Near(string what, Color got, Color want, float tolerance)
        {
            return Near(what + ".r", got.r, want.r, tolerance) + Near(what + ".g", got.g, want.g, tolerance) + Near(what + ".b", got.b, want.b, tolerance) +
                   Near(what + ".a", got.a, want.a, tolerance);
        }
        static string Holds(string what, bool holds) { return holds ? "" : what + " does not hold; "; }

        public static string Vector3Arithmetic()
        {
            Vector3 a = new Vector3(3, 4, 0), b = new Vector3(1, 1, 1);
            string o = Near("a - b", a - b, new Vector3(2, 3, -1), 0f) + Near("-a", -a, new Vector3(-3, -4, 0), 0f) +
                       Near("a / 2", a / 2f, new Vector3(1.5f, 2, 0), 0f) + Near("2 * a", 2f * a, new Vector3(6, 8, 0), 0f);
            o += Holds("a == a + tiny", a == a + new Vector3(1e-6f, 0, 0)) + Holds("a != b", a != b) + Holds("!(a == b)", !(a == b));
            o += Near("magnitude", a.magnitude, 5f, 0f) + Near("sqrMagnitude", a.sqrMagnitude, 25f, 0f) +
                 Near("normalized", a.normalized, new Vector3(0.6f, 0.8f, 0), 1e-6f) + Near("zero normalized", Vector3.zero.normalized, Vector3.zero, 0f);
            Vector3 n = new Vector3(0, 0, -7);
            n.Normalize();
            o += Near("Normalize", n, Vector3.back, 0f);
            o += Near("Dot", Vector3.Dot(a, b), 7f, 0f) + Near("Cross(right, up)", Vector3.Cross(Vector3.right, Vector3.up), Vector3.forward, 0f) +
                 Near("Distance", Vector3.Distance(a, Vector3.zero), 5f, 0f);
            o += Near("Lerp", Vector3.Lerp(Vector3.zero, a, 0.5f), new Vector3(1.5f, 2, 0), 0f) + Near("Lerp past 1", Vector3.Lerp(Vector3.zero, a, 3f), a, 0f);
            o += Near("MoveTowards a step", Vector3.MoveTowards(Vector3.zero, a, 1f), new Vector3(0.6f, 0.8f, 0), 1e-6f) +
                 Near("MoveTowards arrives", Vector3.MoveTowards(Vector3.zero, a, 9f), a, 0f);
            o += Near("one", Vector3.one, new Vector3(1, 1, 1), 0f) + Near("up", Vector3.up, new Vector3(0, 1, 0), 0f) +
                 Near("down", Vector3.down, new Vector3(0, -1, 0), 0f) + Near("left", Vector3.left, new Vector3(-1, 0, 0), 0f) +
                 Near("right", Vector3.right, new Vector3(1, 0, 0), 0f) + Near("forward", Vector3.forward, new Vector3(0, 0, 1), 0f) +
                 Near("back", Vector3.back, new Vector3(0, 0, -1), 0f);
            return o;
        }

        public static string Vector2And4Arithmetic()
        {
            Vector2 a = new Vector2(3, 4);
            string o = Holds("Vector2 -, /, unary -", a - Vector2.one == new Vector2(2, 3) && -a / 2f == new Vector2(-1.5f, -2)) +
                       Near("Vector2 magnitude", a.magnitude, 5f, 0f) + Near("Vector2 sqrMagnitude", a.sqrMagnitude, 25f, 0f) +
                       Holds("Vector2 normalized", a.normalized == new Vector2(0.6f, 0.8f)) + Near("Vector2 Dot", Vector2.Dot(a, Vector2.right), 3f, 0f) +
                       Near("Vector2 Distance", Vector2.Distance(a, Vector2.zero), 5f, 0f) +
                       Holds("Vector2 Lerp", Vector2.Lerp(Vector2.zero, a, 2f) == a) +
                       Holds("Vector2 MoveTowards", Vector2.MoveTowards(Vector2.zero, a, 5f) == a) +
                       Holds("Vector2 axes", Vector2.up + Vector2.right + Vector2.down + Vector2.left == Vector2.zero && Vector2.up != Vector2.down);
            Vector4 v = new Vector4(1, 2, 2, 4);
            o += Near("Vector4 magnitude", v.magnitude, 5f, 0f) + Holds("Vector4 normalized", v.normalized == v / 5f) +
                 Near("Vector4 Dot", Vector4.Dot(v, Vector4.one), 9f, 0f) + Holds("Vector4 -", v - v == Vector4.zero && -v != v) +
                 Holds("Vector4 Lerp", Vector4.Lerp(Vector4.zero, v, 0.5f) == v * 0.5f) +
                 Near("Vector4 Distance", Vector4.Distance(v, Vector4.zero), 5f, 0f);
            // The conversions drop or zero the components the other type lacks.
            Vector3 fromTwo = new Vector2(1, 2);
            Vector2 fromThree = new Vector3(5, 6, 7);
            Vector4 fromThreeToFour = new Vector3(1, 2, 3);
            Vector3 fromFour = new Vector4(1, 2, 3, 4);
            Vector2 fromFourToTwo = new Vector4(8, 9, 1, 1);
            o += Near("Vector2 to Vector3", fromTwo, new Vector3(1, 2, 0), 0f) + Holds("Vector3 to Vector2", fromThree == new Vector2(5, 6)) +
                 Holds("Vector3 to Vector4", fromThreeToFour == new Vector4(1, 2, 3, 0)) + Near("Vector4 to Vector3", fromFour, new Vector3(1, 2, 3), 0f) +
                 Holds("Vector4 to Vector2", fromFourToTwo == new Vector2(8, 9));
            return o;
        }

        public static string QuaternionRotations()
        {
            string o = Near("Euler(0, 90, 0) * forward", Quaternion.Euler(0, 90, 0) * Vector3.forward, Vector3.right, 1e-6f) +
                       Near("Euler(90, 0, 0) * forward", Quaternion.Euler(90, 0, 0) * Vector3.forward, Vector3.down, 1e-6f) +
                       Near("identity * v", Quaternion.identity * new Vector3(1, 2, 3), new Vector3(1, 2, 3), 0f);
            Quaternion q = Quaternion.Euler(10, 20, 30);
            o += Near("eulerAngles", q.eulerAngles, new Vector3(10, 20, 30), 1e-3f) +
                 Near("eulerAngles of a negative angle", Quaternion.Euler(-10, 0, 0).eulerAngles, new Vector3(350, 0, 0), 1e-3f);
            Quaternion set = Quaternion.identity;
            set.eulerAngles = new Vector3(0, 180, 0);
            o += Near("eulerAngles set", set * Vector3.forward, Vector3.back, 1e-6f);
            o += Holds("Inverse(q) * q == identity", Quaternion.Inverse(q) * q == Quaternion.identity) + Holds("q != identity", q != Quaternion.identity);
            o += Near("LookRotation(right) * forward", Quaternion.LookRotation(Vector3.right) * Vector3.forward, Vector3.right, 1e-6f);
            o += Near("Angle", Quaternion.Angle(Quaternion.identity, Quaternion.Euler(0, 90, 0)), 90f, 1e-3f) +
                 Near("Angle of the same", Quaternion.Angle(q, q), 0f, 0f) +
                 Near("Slerp half way", Quaternion.Angle(Quaternion.identity, Quaternion.Slerp(Quaternion.identity, Quaternion.Euler(0, 90, 0), 0.5f)), 45f, 1e-3f);
            return o;
        }

        public static string Colours()
        {
            string o = Near("red", Color.red, new Color(1, 0, 0, 1), 0f) + Near("green", Color.green, new Color(0, 1, 0, 1), 0f) +
                       Near("blue", Color.blue, new Color(0, 0, 1, 1), 0f) + Near("white", Color.white, new Color(1, 1, 1, 1), 0f) +
                       Near("black", Color.black, new Color(0, 0, 0, 1), 0f) + Near("yellow", Color.yellow, new Color(1, 0.921568632f, 0.0156862754f, 1), 0f) +
                       Near("cyan", Color.cyan, new Color(0, 1, 1, 1), 0f) + Near("magenta", Color.magenta, new Color(1, 0, 1, 1), 0f) +
                       Near("gray", Color.gray, Color.grey, 0f) + Near("grey", Color.grey, new Color(0.5f, 0.5f, 0.5f, 1), 0f) +
                       Near("clear", Color.clear, new Color(0, 0, 0, 0), 0f);
            o += Near("Lerp", Color.Lerp(Color.black, Color.white, 0.5f), Color.gray, 0f) + Near("Lerp past 1", Color.Lerp(Color.black, Color.red, 4f), Color.red, 0f) +
                 Holds("==", Color.red * 0.5f + Color.red * 0.5f == Color.red && Color.red != Color.blue);
            Color32 bytes = new Color(1f, 0.5f, -1f, 2f);
            o += Holds("Color to Color32 " + bytes, bytes.r == 255 && bytes.g == 128 && bytes.b == 0 && bytes.a == 255);
            Color back = new Color32(255, 0, 51, 255);
            o += Near("Color32 to Color", back, new Color(1, 0, 0.2f, 1), 1e-6f);
            Color32 half = Color32.Lerp(new Color32(0, 0, 0, 0), new Color32(200, 100, 50, 255), 0.5f);
            o += Holds("Color32 Lerp " + half, half.r == 100 && half.g == 50 && half.b == 25);
            return o;
        }

        public static string MathfFunctions()
        {
            string o = Near("Sin", Mathf.Sin(Mathf.PI / 2), 1f, 1e-6f) + Near("Cos", Mathf.Cos(0), 1f, 0f) + Near("Tan", Mathf.Tan(Mathf.PI / 4), 1f, 1e-6f) +
                       Near("Atan2", Mathf.Atan2(1, 1), Mathf.PI / 4, 1e-6f) + Near("Sqrt", Mathf.Sqrt(9), 3f, 0f) + Near("Abs", Mathf.Abs(-2.5f), 2.5f, 0f) +
                       Holds("Abs int", Mathf.Abs(-3) == 3) + Near("Min", Mathf.Min(2, -1.5f), -1.5f, 0f) + Near("Max", Mathf.Max(2, -1.5f), 2f, 0f) +
                       Holds("Min Max int", Mathf.Min(4, 7) == 4 && Mathf.Max(4, 7) == 7) + Near("Clamp", Mathf.Clamp(5f, 0f, 3f), 3f, 0f) +
                       Holds("Clamp int", Mathf.Clamp(-1, 0, 3) == 0) + Near("Clamp01", Mathf.Clamp01(2f), 1f, 0f) + Near("Clamp01 below", Mathf.Clamp01(-2f), 0f, 0f);
            o += Near("Lerp", Mathf.Lerp(0, 10, 0.25f), 2.5f, 0f) + Near("Lerp past 1", Mathf.Lerp(0, 10, 2f), 10f, 0f) +
                 Near("MoveTowards a step", Mathf.MoveTowards(0, 10, 3), 3f, 0f) + Near("MoveTowards arrives", Mathf.MoveTowards(9, 10, 3), 10f, 0f) +
                 Near("MoveTowards down", Mathf.MoveTowards(0, -10, 3), -3f, 0f);
            o += Near("Floor", Mathf.Floor(-1.5f), -2f, 0f) + Near("Ceil", Mathf.Ceil(1.2f), 2f, 0f) + Near("Round half to even", Mathf.Round(2.5f), 2f, 0f) +
                 Near("Round", Mathf.Round(3.6f), 4f, 0f) + Near("Sign of 0", Mathf.Sign(0), 1f, 0f) + Near("Sign", Mathf.Sign(-3), -1f, 0f);
            o += Holds("Approximately", Mathf.Approximately(1f, 1f + 1e-7f) && !Mathf.Approximately(1f, 1.001f) && Mathf.Approximately(0f, Mathf.Epsilon));
            o += Near("Deg2Rad", 180 * Mathf.Deg2Rad, Mathf.PI, 1e-6f) + Near("Rad2Deg", Mathf.PI * Mathf.Rad2Deg, 180f, 1e-4f) +
                 Holds("Epsilon", Mathf.Epsilon > 0f && Mathf.Epsilon / 2f == 0f) + Holds("Infinity", Mathf.Infinity > float.MaxValue);
            // SmoothDamp eases in without passing the target and settles on it.
            float position = 0f, velocity = 0f;
            bool passed = false;
            for (int frame = 0; frame < 300; ++frame)
            {
                position = Mathf.SmoothDamp(position, 10f, ref velocity, 0.3f, Mathf.Infinity, 1f / 60f);
                passed |= position > 10f;
            }
            o += Holds("SmoothDamp stays short of the target", !passed) + Near("SmoothDamp reaches its target", position, 10f, 1e-3f);
            float limited = 0f, speed = 0f;
            limited = Mathf.SmoothDamp(limited, 100f, ref speed, 1f, 2f, 0.5f);
            o += Holds("SmoothDamp keeps to maxSpeed", limited > 0f && limited <= 1f + 1e-4f);
            return o;
        }

        public static string NamedValues()
        {
            string o = Holds("letters", (int)KeyCode.A == 97 && (int)KeyCode.Z == 122) + Holds("digits", (int)KeyCode.Alpha0 == 48 && (int)KeyCode.Alpha9 == 57) +
                       Holds("keypad", (int)KeyCode.Keypad0 == 256 && (int)KeyCode.KeypadEnter == 271 && (int)KeyCode.KeypadEquals == 272) +
                       Holds("arrows", (int)KeyCode.UpArrow == 273 && (int)KeyCode.LeftArrow == 276) +
                       Holds("function keys", (int)KeyCode.F1 == 282 && (int)KeyCode.F15 == 296) +
                       Holds("modifiers", (int)KeyCode.RightShift == 303 && (int)KeyCode.LeftControl == 306 && (int)KeyCode.AltGr == 313 && (int)KeyCode.Menu == 319) +
                       Holds("mouse", (int)KeyCode.Mouse0 == 323 && (int)KeyCode.Mouse6 == 329) +
                       Holds("joysticks", (int)KeyCode.JoystickButton0 == 330 && (int)KeyCode.Joystick1Button0 == 350 && (int)KeyCode.Joystick11Button19 == 569) +
                       Holds("common keys", (int)KeyCode.Space == 32 && (int)KeyCode.Escape == 27 && (int)KeyCode.Return == 13 && (int)KeyCode.Backspace == 8 && (int)KeyCode.Delete == 127);
            Event e = new Event();
            e.keyCode = KeyCode.Space;
            o += Holds("Event.keyCode", e.keyCode == KeyCode.Space);
            o += Holds("QosType", (int)QosType.Unreliable == 0 && (int)QosType.Reliable == 3 && (int)QosType.AllCostDelivery == 8 && (int)QosType.ReliableFragmentedSequenced == 10);
            o += Holds("NetworkEventType", (int)NetworkEventType.DataEvent == 0 && (int)NetworkEventType.ConnectEvent == 1 && (int)NetworkEventType.DisconnectEvent == 2 &&
                                           (int)NetworkEventType.Nothing == 3 && (int)NetworkEventType.BroadcastEvent == 4);
            o += Holds("NetworkConnectionError", (int)NetworkConnectionError.NoError == 0 && (int)NetworkConnectionError.InvalidPassword == 23 &&
                                                 (int)NetworkConnectionError.InternalDirectConnectFailed == -5);
            o += Holds("NetworkDisconnection", (int)NetworkDisconnection.Disconnected == 19 && (int)NetworkDisconnection.LostConnection == 20);
            NetworkPlayer player = new NetworkPlayer();
            o += Holds("NetworkPlayer.index", player.index == 0);
            return o;
        }

        // The channel kind goes to the connection settings by name.
        public static string ChannelKinds()
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            byte first = config.AddChannel(QosType.Reliable);
            byte second = config.AddChannel(QosType.StateUpdate);
            string o = Holds("channel numbers", first == 0 && second == 1) + Holds("channel kinds", config.GetChannel(0) == 3 && config.GetChannel(1) == 6);
            config.Dispose();
            return o;
        }
    }
}
