using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Security.Cryptography;
using System.Text.RegularExpressions;
using System.Threading;
using System.Xml.Linq;

namespace Zarvo.Tests
{
    /// <summary>The exception of every code, the codes' meanings, and the assembly's metadata.</summary>
    public static class ErrorTests
    {
        [Case]
        public static void EveryCodeHasItsException()
        {
            // code -> the binding's type, and the standard type callers catch.
            var table = new Dictionary<int, Type[]>
            {
                { 1, new[] { typeof(ZarvoException), typeof(Exception) } },
                { 3, new[] { typeof(ZarvoArgumentException), typeof(ArgumentException) } },
                { 4, new[] { typeof(ZarvoException), typeof(Exception) } },
                { 5, new[] { typeof(ZarvoArgumentException), typeof(ArgumentException) } },
                { 100, new[] { typeof(ZarvoKeyException), typeof(CryptographicException) } },
                { 101, new[] { typeof(ZarvoRecordException), typeof(CryptographicException) } },
                { 102, new[] { typeof(ZarvoCryptographicException), typeof(CryptographicException) } },
                { 103, new[] { typeof(ZarvoDecryptionException), typeof(CryptographicException) } },
                { 104, new[] { typeof(ZarvoCryptographicException), typeof(CryptographicException) } },
                { 105, new[] { typeof(ZarvoException), typeof(Exception) } },
                { 106, new[] { typeof(ZarvoException), typeof(Exception) } },
                { 999, new[] { typeof(ZarvoException), typeof(Exception) } },
            };
            foreach (var entry in table)
            {
                Exception e = ZarvoException.Create(entry.Key, "Zarvo_Export", "argument");
                Check.Equal(entry.Value[0], e.GetType(), "code " + entry.Key);
                Check.True(entry.Value[1].IsInstanceOfType(e), "code " + entry.Key + " is a " + entry.Value[1].Name);
                var z = (IZarvoException)e;
                Check.Equal(entry.Key, z.Code, "code");
                Check.Equal("Zarvo_Export", z.Function, "function");
                Check.Equal("Zarvo_Export: error " + entry.Key + ": " + z.Meaning, e.Message.Split('\n')[0].Split(new[] { "\r" }, StringSplitOptions.None)[0],
                    "message");
            }
            Check.Equal("unknown error code", ErrorCodes.Meaning(999), "unknown");
            var file = new ZarvoFileException("/a/b", null, "Zarvo_GetHashFromFile");
            Check.Equal(ErrorCodes.Meaning(2), file.Message.Split(new[] { ": " }, StringSplitOptions.None)[2], "file message");
            Check.True(file is IOException && file.Code == 2 && file.Path == "/a/b", "a file error");
            var missing = new ZarvoFileNotFoundException("/a/c", null);
            Check.True(missing is IOException && missing.FileName == "/a/c" && missing.Function == null, "a missing file");
        }

        [Case]
        public static void MeaningsAreTheHeaders()
        {
            // zarvo.h gives each code its meaning in the comment of its macro.
            var pattern = new Regex(@"#define ZARVO_(?:OK|E_\w+)\s+(\d+)\s+/\* (.*?) \*/");
            var header = File.ReadAllLines(Env.Header).Select(l => pattern.Match(l)).Where(m => m.Success)
                .ToDictionary(m => int.Parse(m.Groups[1].Value), m => m.Groups[2].Value);
            Check.Equal(13, header.Count, "codes in zarvo.h");
            Check.True(header.Keys.SequenceEqual(ErrorCodes.All), "the same codes");
            foreach (var entry in header) Check.Equal(entry.Value, ErrorCodes.Meaning(entry.Key), "code " + entry.Key);
            var constants = typeof(ErrorCodes).GetFields(BindingFlags.Public | BindingFlags.Static)
                .Where(f => f.IsLiteral).Select(f => (int)f.GetValue(null)).OrderBy(c => c);
            Check.True(constants.SequenceEqual(header.Keys), "a constant for each code");
        }

        [Case]
        public static void CallsFromManyThreads()
        {
            // The library keeps no state between calls: the same inputs give
            // the same outputs however many threads call at once.
            string key = Crypto.RandomKey(256);
            byte[] data = Crypto.RandomBytes(4099);
            string digest = Crypto.Hash(data);
            byte[] expected = Crypto.EncryptBuffer(data, key);
            var failures = new List<string>();
            var threads = Enumerable.Range(0, 8).Select(t => new Thread(() =>
            {
                for (int i = 0; i < 200; i++)
                {
                    if (Crypto.Hash(data) != digest || !Crypto.EncryptBuffer(data, key).SequenceEqual(expected) ||
                        !Crypto.DecryptBuffer(expected, key).SequenceEqual(data))
                        lock (failures) failures.Add("thread " + t + " call " + i);
                    try
                    {
                        Crypto.FromBase64("!!!!");
                    }
                    catch (ZarvoArgumentException e) when (e.Code == 5)
                    {
                    }
                }
            })).ToList();
            threads.ForEach(t => t.Start());
            threads.ForEach(t => t.Join());
            Check.Equal(0, failures.Count, string.Join(", ", failures.Take(3)));
        }

        [Case]
        public static void TheAssemblyIsNetStandard()
        {
            Assembly assembly = typeof(Crypto).Assembly;
            Check.Equal("Zarvo.Net", assembly.GetName().Name, "name");
            // Run from an unpacked package: the assembly is the package's.
            string expected = Environment.GetEnvironmentVariable("ZARVO_DOTNET_ASSEMBLY");
            if (!string.IsNullOrEmpty(expected))
                Check.Equal(Path.GetFullPath(expected), Path.GetFullPath(assembly.Location), "loaded from");
            Check.Equal(new Version(1, 1, 0, 0), assembly.GetName().Version, "version");
            string references = string.Join(", ", assembly.GetReferencedAssemblies().Select(a => a.FullName));
            Check.Equal("netstandard, Version=2.0.0.0, Culture=neutral, PublicKeyToken=cc7b13ffcd2ddd51", references,
                "its one reference");
            var imports = typeof(Crypto).Assembly.GetType("Zarvo.NativeMethods", true)
                .GetMethods(BindingFlags.NonPublic | BindingFlags.Static)
                .Select(m => m.GetCustomAttribute<System.Runtime.InteropServices.DllImportAttribute>())
                .Where(a => a != null).ToList();
            Check.Equal(18, imports.Count, "an import for each export");
            Check.True(imports.All(a => a.Value == "Zarvo" &&
                a.CallingConvention == System.Runtime.InteropServices.CallingConvention.Cdecl), "Zarvo, cdecl");
        }

        [Case]
        public static void EveryPublicTypeIsAnnotated()
        {
            // A C# 8 compiler reads NullableContext(1) on a type as "no
            // reference type in its members' signatures is null" unless a
            // Nullable(2) says otherwise.  A public type without it would be
            // oblivious; the members that may be null must say so.
            foreach (Type type in typeof(Crypto).Assembly.GetExportedTypes().Where(t => !t.IsEnum))
            {
                var context = type.GetCustomAttributes().FirstOrDefault(a => a.GetType().Name == "NullableContextAttribute");
                Check.True(context != null, type.Name + " has no NullableContext");
                Check.Equal((byte)1, (byte)context.GetType().GetField("Flag").GetValue(context), type.Name);
            }
            foreach (Type type in typeof(Crypto).Assembly.GetExportedTypes().Where(t => typeof(IZarvoException).IsAssignableFrom(t)))
            {
                PropertyInfo function = type.GetProperty("Function");
                Check.True(function.GetCustomAttributes().Any(a => a.GetType().Name == "NullableAttribute"),
                    type.Name + ".Function is not marked nullable");
            }
        }

        [Case]
        public static void EveryPublicMemberIsDocumented()
        {
            string location = typeof(Crypto).Assembly.Location;
            string path = Path.ChangeExtension(location, ".xml");
            var documented = new HashSet<string>(XDocument.Load(path).Descendants("member")
                .Select(m => (string)m.Attribute("name")));
            var missing = new List<string>();
            foreach (Type type in typeof(Crypto).Assembly.GetExportedTypes())
            {
                string name = type.FullName;
                if (!documented.Contains("T:" + name)) missing.Add("T:" + name);
                const BindingFlags flags = BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance |
                    BindingFlags.DeclaredOnly;
                foreach (MemberInfo member in type.GetMembers(flags))
                {
                    string id = DocId(member);
                    if (id != null && !documented.Contains(id)) missing.Add(id);
                }
            }
            Check.Equal(0, missing.Count, "undocumented: " + string.Join(", ", missing));
        }

        private static string DocId(MemberInfo member)
        {
            string owner = member.DeclaringType.FullName;
            var method = member as MethodBase;
            if (method != null)
            {
                if (method.IsSpecialName && !(method is ConstructorInfo))
                    return null; // property accessors: the property is documented
                string name = method is ConstructorInfo ? "#ctor" : method.Name;
                var parameters = method.GetParameters().Select(p => p.ParameterType.FullName).ToList();
                return "M:" + owner + "." + name + (parameters.Count == 0 ? "" : "(" + string.Join(",", parameters) + ")");
            }
            if (member is PropertyInfo) return "P:" + owner + "." + member.Name;
            var field = member as FieldInfo;
            if (field != null && !field.IsSpecialName) return "F:" + owner + "." + field.Name; // not value__
            return null;
        }
    }
}
