// A small test runner: every public static method marked [Case] in this
// assembly is a test; a test passes when it returns.  Prints one line per
// failure and closes with "N passed, N failed"; exits 1 when any failed.
//
//   mono Zarvo.Net.Tests.exe [NAME-SUBSTRING...]
using System;
using System.Linq;
using System.Reflection;

namespace Zarvo.Tests
{
    [AttributeUsage(AttributeTargets.Method)]
    internal sealed class CaseAttribute : Attribute { }

    internal static class Runner
    {
        private static int Main(string[] args)
        {
            var cases = typeof(Runner).Assembly.GetTypes()
                .SelectMany(t => t.GetMethods(BindingFlags.Public | BindingFlags.Static))
                .Where(m => m.GetCustomAttribute<CaseAttribute>() != null)
                .Select(m => new { Name = m.DeclaringType.Name + "." + m.Name, Method = m })
                .Where(c => args.Length == 0 || args.Any(a => c.Name.Contains(a)))
                .OrderBy(c => c.Name, StringComparer.Ordinal)
                .ToList();
            int passed = 0, failed = 0;
            foreach (var c in cases)
            {
                try
                {
                    c.Method.Invoke(null, null);
                    passed++;
                    Console.WriteLine("ok   " + c.Name);
                }
                catch (TargetInvocationException e)
                {
                    failed++;
                    Console.WriteLine("FAIL " + c.Name + ": " + e.InnerException);
                }
            }
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 && passed > 0 ? 0 : 1;
        }
    }

    /// <summary>Assertions that say what differed.</summary>
    internal static class Check
    {
        internal static void Equal<T>(T expected, T actual, string what = "")
        {
            if (!Equals(expected, actual))
                throw new Exception(what + ": expected <" + expected + ">, got <" + actual + ">");
        }

        internal static void Bytes(byte[] expected, byte[] actual, string what = "")
        {
            if (expected.Length != actual.Length || !expected.SequenceEqual(actual))
                throw new Exception(what + ": expected " + BitConverter.ToString(expected) + ", got " +
                    BitConverter.ToString(actual));
        }

        internal static void True(bool condition, string what)
        {
            if (!condition) throw new Exception(what);
        }

        /// <summary>Runs action, which must throw exactly TException; returns it.</summary>
        internal static TException Throws<TException>(Action action, string what = "") where TException : Exception
        {
            try
            {
                action();
            }
            catch (Exception e)
            {
                if (e.GetType() != typeof(TException))
                    throw new Exception(what + ": expected " + typeof(TException).Name + ", got " + e.GetType().Name +
                        ": " + e.Message, e);
                return (TException)e;
            }
            throw new Exception(what + ": expected " + typeof(TException).Name + ", nothing was thrown");
        }

        /// <summary>As Throws, and the exception carries code.</summary>
        internal static TException Code<TException>(int code, Action action, string what = "")
            where TException : Exception
        {
            TException e = Throws<TException>(action, what);
            var z = e as IZarvoException;
            True(z != null, what + ": " + typeof(TException).Name + " is no IZarvoException");
            Equal(code, z.Code, what + ": code");
            Equal(ErrorCodes.Meaning(code), z.Meaning, what + ": meaning");
            return e;
        }
    }
}
