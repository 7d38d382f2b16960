// Writes the script API page (docs/script-api.md) from the engine assembly
// by reflection: every public type, grouped by namespace, with its public
// members. With --check it compares the page it would write with a
// committed one instead, and names the first line that differs.
//
// usage: mono ScriptAPIPage.exe SorviEngine.dll                  (page on standard output)
//        mono ScriptAPIPage.exe SorviEngine.dll --check page.md  (exit 1 when they differ)
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Text;

static class ScriptAPIPage
{
    const BindingFlags kDeclared = BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static | BindingFlags.DeclaredOnly;

    static readonly Dictionary<Type, string> s_Keywords = new Dictionary<Type, string>
    {
        { typeof(void), "void" }, { typeof(bool), "bool" }, { typeof(byte), "byte" }, { typeof(sbyte), "sbyte" },
        { typeof(char), "char" }, { typeof(short), "short" }, { typeof(ushort), "ushort" }, { typeof(int), "int" },
        { typeof(uint), "uint" }, { typeof(long), "long" }, { typeof(ulong), "ulong" }, { typeof(float), "float" },
        { typeof(double), "double" }, { typeof(decimal), "decimal" }, { typeof(string), "string" }, { typeof(object), "object" },
    };

    static int Main(string[] args)
    {
        if (args.Length != 1 && !(args.Length == 3 && args[1] == "--check"))
        {
            Console.Error.WriteLine("usage: ScriptAPIPage.exe SorviEngine.dll [--check page.md]");
            return 2;
        }
        string page = Page(Assembly.LoadFrom(args[0]));
        if (args.Length == 1)
        {
            Console.Out.Write(page);
            return 0;
        }
        string committed = File.Exists(args[2]) ? File.ReadAllText(args[2]).Replace("\r\n", "\n") : "";
        if (committed == page)
            return 0;
        string[] want = page.Split('\n'), have = committed.Split('\n');
        int line = 0;
        while (line < want.Length && line < have.Length && want[line] == have[line])
            ++line;
        Console.Error.WriteLine(args[2] + " does not match the engine assembly from line " + (line + 1) + ":");
        Console.Error.WriteLine("  page:     " + (line < have.Length ? have[line] : "(end)"));
        Console.Error.WriteLine("  assembly: " + (line < want.Length ? want[line] : "(end)"));
        Console.Error.WriteLine("Write it again with: mono <build>/Tools/ScriptAPIPage.exe <build>/Managed/SorviEngine.dll > docs/script-api.md");
        return 1;
    }

    static string Page(Assembly assembly)
    {
        Type[] types = assembly.GetExportedTypes().OrderBy(t => t.Namespace ?? "").ThenBy(t => TypeName(t), StringComparer.Ordinal).ToArray();
        var sections = new StringBuilder();
        int memberCount = 0;
        foreach (var group in types.GroupBy(t => t.Namespace ?? ""))
        {
            sections.Append("\n## " + (group.Key == "" ? "(no namespace)" : group.Key) + "\n");
            foreach (Type type in group)
            {
                List<string> members = Members(type);
                memberCount += members.Count;
                sections.Append("\n### " + TypeName(type) + " (" + Kind(type) + ")\n\n");
                foreach (string member in members)
                    sections.Append("- " + member + "\n");
            }
        }
        var page = new StringBuilder();
        page.Append("# Script API\n\n");
        page.Append("The types the engine assembly (`build/Managed/SorviEngine.dll`) offers game scripts, grouped by\n");
        page.Append("namespace, with their public members: constructors, fields, properties (with their accessors),\n");
        page.Append("events, methods and operators, each overload on its own line; an enum lists its values.\n");
        page.Append("What a type inherits is on its base type's entry.\n\n");
        page.Append("This page is written from the built assembly by `Tools/ScriptAPIPage/ScriptAPIPage.cs`; the test\n");
        page.Append("`ScriptAPIPageCheck` (run by `scripts/test`) fails when the two differ. After changing the\n");
        page.Append("assembly, write it again:\n\n");
        page.Append("    mono build/Tools/ScriptAPIPage.exe build/Managed/SorviEngine.dll > docs/script-api.md\n\n");
        page.Append(SerializedFieldsSection);
        page.Append(types.Length + " types, " + memberCount + " members.\n");
        page.Append(sections);
        return page.ToString();
    }

    static string Kind(Type type)
    {
        string kind;
        if (type.IsEnum)
            kind = "enum";
        else if (type.IsInterface)
            kind = "interface";
        else if (typeof(Delegate).IsAssignableFrom(type))
            kind = "delegate";
        else if (type.IsValueType)
            kind = "struct";
        else if (type.IsAbstract && type.IsSealed)
            kind = "static class";
        else
            kind = (type.IsAbstract ? "abstract " : type.IsSealed ? "sealed " : "") + "class";
        if (!type.IsValueType && !type.IsInterface && type.BaseType != null && type.BaseType != typeof(object) && !typeof(Delegate).IsAssignableFrom(type))
            kind += " : " + TypeName(type.BaseType);
        return kind;
    }

    static List<string> Members(Type type)
    {
        var lines = new List<string>();
        if (type.IsEnum)
        {
            foreach (FieldInfo value in type.GetFields(BindingFlags.Public | BindingFlags.Static).OrderBy(f => Convert.ToInt64(f.GetRawConstantValue())).ThenBy(f => f.Name, StringComparer.Ordinal))
                lines.Add(value.Name + " = " + Convert.ToInt64(value.GetRawConstantValue()));
            return lines;
        }
        if (typeof(Delegate).IsAssignableFrom(type))
        {
            MethodInfo invoke = type.GetMethod("Invoke");
            lines.Add("invoked as (" + Parameters(invoke) + "): " + TypeName(invoke.ReturnType));
            return lines;
        }
        var sorted = new List<KeyValuePair<string, string>>();
        foreach (ConstructorInfo constructor in type.GetConstructors(BindingFlags.Public | BindingFlags.Instance))
            sorted.Add(Entry(0, "", "constructor (" + Parameters(constructor) + ")"));
        foreach (FieldInfo field in type.GetFields(kDeclared))
            sorted.Add(Entry(1, field.Name, "field " + Static(field.IsStatic) + (field.IsLiteral ? "const " : field.IsInitOnly ? "readonly " : "") +
                                                 field.Name + ": " + TypeName(field.FieldType)));
        foreach (PropertyInfo property in type.GetProperties(kDeclared))
        {
            MethodInfo get = property.GetGetMethod(), set = property.GetSetMethod();
            if (get == null && set == null)
                continue;
            string name = property.GetIndexParameters().Length > 0 ? "this[" + Parameters(property.GetIndexParameters()) + "]" : property.Name;
            string access = get != null && set != null ? "get, set" : get != null ? "get" : "set";
            sorted.Add(Entry(2, property.Name, "property " + Static((get ?? set).IsStatic) + name + ": " + TypeName(property.PropertyType) + " (" + access + ")"));
        }
        foreach (EventInfo e in type.GetEvents(kDeclared))
            sorted.Add(Entry(3, e.Name, "event " + Static(e.GetAddMethod().IsStatic) + e.Name + ": " + TypeName(e.EventHandlerType)));
        foreach (MethodInfo method in type.GetMethods(kDeclared))
        {
            bool isOperator = method.IsSpecialName && method.Name.StartsWith("op_");
            if (method.IsSpecialName && !isOperator)
                continue;
            if (isOperator)
                sorted.Add(Entry(5, method.Name, "operator " + OperatorName(method) + "(" + Parameters(method) + "): " + TypeName(method.ReturnType)));
            else
                sorted.Add(Entry(4, method.Name, "method " + Static(method.IsStatic) + (method.IsAbstract && !type.IsInterface ? "abstract " : "") +
                                                     method.Name + Generic(method) + "(" + Parameters(method) + "): " + TypeName(method.ReturnType)));
        }
        foreach (var entry in sorted.OrderBy(e => e.Key, StringComparer.Ordinal).ThenBy(e => e.Value, StringComparer.Ordinal))
            lines.Add(entry.Value);
        return lines;
    }

    static KeyValuePair<string, string> Entry(int order, string name, string text) { return new KeyValuePair<string, string>(order + " " + name, text); }
    static string Static(bool isStatic) { return isStatic ? "static " : ""; }
    static string Generic(MethodInfo method)
    {
        return method.IsGenericMethodDefinition ? "<" + string.Join(", ", method.GetGenericArguments().Select(a => a.Name)) + ">" : "";
    }

    static readonly Dictionary<string, string> s_Operators = new Dictionary<string, string>
    {
        { "op_Addition", "+" }, { "op_Subtraction", "-" }, { "op_Multiply", "*" }, { "op_Division", "/" }, { "op_Modulus", "%" },
        { "op_UnaryNegation", "unary -" }, { "op_UnaryPlus", "unary +" }, { "op_Equality", "==" }, { "op_Inequality", "!=" },
        { "op_LessThan", "<" }, { "op_GreaterThan", ">" }, { "op_LessThanOrEqual", "<=" }, { "op_GreaterThanOrEqual", ">=" },
        { "op_LogicalNot", "!" }, { "op_True", "true" }, { "op_False", "false" }, { "op_BitwiseAnd", "&" }, { "op_BitwiseOr", "|" },
    };

    static string OperatorName(MethodInfo method)
    {
        if (method.Name == "op_Implicit" || method.Name == "op_Explicit")
            return (method.Name == "op_Implicit" ? "implicit " : "explicit ") + TypeName(method.ReturnType);
        string symbol;
        return s_Operators.TryGetValue(method.Name, out symbol) ? symbol : method.Name;
    }

    static string Parameters(MethodBase method) { return Parameters(method.GetParameters()); }
    static string Parameters(ParameterInfo[] parameters)
    {
        return string.Join(", ", parameters.Select(p =>
        {
            Type type = p.ParameterType;
            string prefix = "";
            if (type.IsByRef)
            {
                prefix = p.IsOut ? "out " : "ref ";
                type = type.GetElementType();
            }
            if (p.IsDefined(typeof(ParamArrayAttribute), false))
                prefix = "params ";
            return prefix + TypeName(type);
        }));
    }

    // What a script's stored fields are; prose, not read from the assembly.
    const string SerializedFieldsSection =
        "## Serialized fields\n\n" +
        "A script component (a `MonoBehaviour`, a `StateMachineBehaviour`) stores some of its fields with the scene, and\n" +
        "the player restores them before `Awake`: the public fields and those marked `[SerializeField]` (every field of a\n" +
        "class marked `[SerializePrivateVariables]`), but none that is static, `readonly`, `const` or `[NonSerialized]`.\n" +
        "Their kinds: `bool`, `char`, the integer types, `float`, `double`, `string`, enums of up to 32 bits, `Vector2`,\n" +
        "`Vector3`, `Vector4`, `Quaternion`, `Rect`, `Color`, `Color32`, `LayerMask`, `Matrix4x4`, `Bounds`,\n" +
        "`AnimationCurve`, `Gradient`, `RectOffset`, `GUIStyle`, references to engine objects (a `GameObject`, a\n" +
        "component, a script, an asset), `[Serializable]` classes and structs of the game's assemblies (their own fields\n" +
        "by the same rules, nested at most 7 deep), and arrays and `List<>` of all these. Dictionaries, delegates,\n" +
        "interfaces, abstract classes and `object` fields are not stored.\n\n" +
        "The player makes the script's object first, running its field initialisers and constructor, and then sets\n" +
        "the stored fields into it (`ISerializationCallbackReceiver.OnAfterDeserialize` runs after them): a field that\n" +
        "the stored data lacks keeps the value the class gives it. Data stored with another layout of the class (the\n" +
        "class gained, lost or changed a field since the data was made) is read field by field by name where the data\n" +
        "carries its layout, and otherwise never past the object's end; either way the player reports it once per class\n" +
        "and file, naming the class. `sorvi-compose` writes every script's fields with their initial values, and the\n" +
        "description's `field` words set them per object (docs/description-language.md).\n\n";

    // The name as a script writes it: keywords for the built-in types, T[]
    // for arrays, Outer.Inner for nested types, List<T> for generic ones.
    static string TypeName(Type type)
    {
        string keyword;
        if (s_Keywords.TryGetValue(type, out keyword))
            return keyword;
        if (type.IsArray)
            return TypeName(type.GetElementType()) + "[" + new string(',', type.GetArrayRank() - 1) + "]";
        if (type.IsGenericParameter)
            return type.Name;
        string name = type.Name;
        int tick = name.IndexOf('`');
        if (tick >= 0)
            name = name.Substring(0, tick);
        if (type.IsGenericType)
        {
            Type[] arguments = type.GetGenericArguments();
            if (type.IsNested)
                arguments = arguments.Skip(type.DeclaringType.GetGenericArguments().Length).ToArray();
            if (arguments.Length > 0)
                name += "<" + string.Join(", ", arguments.Select(TypeName)) + ">";
        }
        return type.IsNested && !type.IsGenericParameter ? TypeName(type.DeclaringType) + "." + name : name;
    }
}
