using System;
using System.Diagnostics;
using System.IO;

namespace Zarvo.Tests
{
    /// <summary>What the tests take from their environment: the zarvo tool, the header, a scratch folder.</summary>
    internal static class Env
    {
        /// <summary>The zarvo tool (ZARVO_TOOL).</summary>
        internal static string Tool => Required("ZARVO_TOOL");

        /// <summary>zarvo.h (ZARVO_HEADER), the one source of the codes' meanings.</summary>
        internal static string Header => Required("ZARVO_HEADER");

        /// <summary>A new empty folder for one test.</summary>
        internal static string Folder()
        {
            string path = Path.Combine(Path.GetTempPath(), "zarvo-dotnet-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(path);
            return path;
        }

        private static string Required(string name)
        {
            string value = Environment.GetEnvironmentVariable(name);
            if (string.IsNullOrEmpty(value)) throw new Exception(name + " is not set");
            return value;
        }

        /// <summary>Runs a program; returns its standard output, throws on a nonzero status.</summary>
        internal static string Run(string program, string arguments, string input = null,
            params string[] environment)
        {
            var start = new ProcessStartInfo(program, arguments)
            {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
                RedirectStandardInput = input != null,
            };
            foreach (string pair in environment)
            {
                int equals = pair.IndexOf('=');
                start.EnvironmentVariables[pair.Substring(0, equals)] = pair.Substring(equals + 1);
            }
            using (Process process = Process.Start(start))
            {
                if (input != null)
                {
                    process.StandardInput.Write(input);
                    process.StandardInput.Close();
                }
                string output = process.StandardOutput.ReadToEnd();
                string error = process.StandardError.ReadToEnd();
                process.WaitForExit();
                if (process.ExitCode != 0)
                    throw new Exception(program + " " + arguments + ": status " + process.ExitCode + ": " + error);
                return output;
            }
        }
    }
}
