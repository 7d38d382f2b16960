// Cases of the text and flexbox layout bindings: each answers "" when every
// check holds, else the first failed check.
using System;
using System.Collections.Generic;
using SorviEngine;
using SorviEngine.CSSLayout;

namespace GameCode
{
    public static class TextBindingCases
    {
        // A null list is refused before the handle is looked at; a disposed
        // generator raises "GetRef"; a fresh one has nothing generated.
        public static string GeneratorLists()
        {
            TextGenerator disposed = new TextGenerator();
            disposed.Dispose();
            try { disposed.GetVerticesInternal(null); return "a null list was taken"; }
            catch (ArgumentException e) { if (e.Message != "The results list cannot be null") return "null list: " + e.Message; }
            try { disposed.GetLinesInternal(new List<UILineInfo>()); return "a disposed generator filled a list"; }
            catch (NullReferenceException e) { if (e.Message != "GetRef") return "disposed: " + e.Message; }
            TextGenerator fresh = new TextGenerator();
            if (fresh.vertexCount != 0 || fresh.lineCount != 0)
                return "fresh counts " + fresh.vertexCount + "," + fresh.lineCount;
            if (fresh.GetVerticesArray().Length != 0)
                return "fresh vertices array";
            List<UIVertex> vertices = new List<UIVertex>();
            vertices.Add(new UIVertex());
            fresh.GetVertices(vertices);
            if (vertices.Count != 0)
                return "fresh list count " + vertices.Count;
            fresh.Dispose();
            return "";
        }

        public static string GUITextValues(GUIText text)
        {
            text.color = new Color { r = 2, g = -1, b = 0.5f, a = 1 };
            Color back = text.color;
            if (back.r != 1 || back.g != 0 || Math.Abs(back.b - 128 / 255f) > 1e-6 || back.a != 1)
                return "colour " + back.r + "," + back.g + "," + back.b + "," + back.a;
            text.anchor = (TextAnchor)65539;
            if ((int)text.anchor != 3)
                return "anchor " + (int)text.anchor;
            text.text = "abc";
            if (text.text != "abc")
                return "text " + text.text;
            return "";
        }

        public static string StaticFont(Font font)
        {
            if (font.lineHeight != 15)
                return "line height " + font.lineHeight;
            if (font.dynamic)
                return "dynamic";
            font.fontNames = new string[] { "Sans" };
            if (font.fontNames.Length != 0)
                return "names " + font.fontNames.Length;
            CharacterInfo info;
            if (font.GetCharacterInfo('Q', out info))
                return "a character of an empty font";
            CharacterInfo[] table = new CharacterInfo[2];
            table[0].index = -1;
            table[1].index = 66;
            table[1].size = 7;
            font.characterInfo = table;
            CharacterInfo[] back = font.characterInfo;
            if (back.Length != 2 || back[0].index != 0 || back[1].index != 66 || back[1].size != 7)
                return "table " + back.Length;
            return "";
        }

        public static string FlexInstances()
        {
            int before = Native.CSSNodeGetInstanceCount();
            IntPtr node = Native.CSSNodeNew();
            if (Native.CSSNodeGetInstanceCount() != before + 1)
                return "after new " + Native.CSSNodeGetInstanceCount();
            Native.CSSNodeFree(node);
            if (Native.CSSNodeGetInstanceCount() != before)
                return "after free " + Native.CSSNodeGetInstanceCount();
            // The freed handle is no node any more: ignored.
            Native.CSSNodeStyleSetWidth(node, 5);
            if (!float.IsNaN(Native.CSSNodeStyleGetWidth(node)) || Native.CSSNodeGetChild(node, 0) != IntPtr.Zero)
                return "a freed node answered";
            if (!Native.CSSValueIsUndefined(float.NaN) || Native.CSSValueIsUndefined(0))
                return "undefined";
            return "";
        }

        public static string FlexLayouts()
        {
            IntPtr row = Native.CSSNodeNew();
            Native.CSSNodeStyleSetFlexDirection(row, 2);
            Native.CSSNodeStyleSetWidth(row, 200);
            Native.CSSNodeStyleSetHeight(row, 40);
            IntPtr a = Native.CSSNodeNew(), b = Native.CSSNodeNew();
            Native.CSSNodeStyleSetFlexGrow(a, 1);
            Native.CSSNodeStyleSetFlexGrow(b, 1);
            Native.CSSNodeInsertChild(row, a, 0);
            Native.CSSNodeInsertChild(row, b, 1);
            Native.CSSNodeCalculateLayout(row, float.NaN, float.NaN, 1);
            string result = "";
            if (Native.CSSNodeLayoutGetLeft(a) != 0 || Native.CSSNodeLayoutGetLeft(b) != 100 ||
                Native.CSSNodeLayoutGetWidth(a) != 100 || Native.CSSNodeLayoutGetWidth(b) != 100)
                result = "row " + Native.CSSNodeLayoutGetLeft(b) + "," + Native.CSSNodeLayoutGetWidth(a);

            IntPtr column = Native.CSSNodeNew();
            Native.CSSNodeStyleSetWidth(column, 50);
            Native.CSSNodeStyleSetHeight(column, 50);
            IntPtr c = Native.CSSNodeNew();
            Native.CSSNodeStyleSetMargin(c, 1, 10);
            Native.CSSNodeInsertChild(column, c, 0);
            Native.CSSNodeCalculateLayout(column, float.NaN, float.NaN, 0);
            if (result == "" && Native.CSSNodeLayoutGetTop(c) != 10)
                result = "column top " + Native.CSSNodeLayoutGetTop(c);
            foreach (IntPtr node in new IntPtr[] { a, b, row, c, column })
                Native.CSSNodeFree(node);
            return result;
        }
    }
}
