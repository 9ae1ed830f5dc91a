// Turns the assembly that mcs builds against Mono's class libraries into a
// netstandard2.0 assembly: every type it uses is referenced through
// netstandard 2.0.0.0, as a netstandard2.0 build references it, and the
// references to mscorlib, System and System.Core go.  A type that the
// netstandard 2.0 reference assembly does not forward fails the build, so
// nothing outside that surface slips in.
//
//   mono Retarget.exe INPUT.dll OUTPUT.dll NETSTANDARD-2.0-FACADE.dll
using System;
using System.Collections.Generic;
using System.Linq;
using Mono.Cecil;

static class Retarget
{
    static readonly byte[] Token = { 0xcc, 0x7b, 0x13, 0xff, 0xcd, 0x2d, 0xdd, 0x51 };

    static int Main(string[] args)
    {
        if (args.Length != 3)
        {
            Console.Error.WriteLine("usage: Retarget INPUT.dll OUTPUT.dll NETSTANDARD-2.0-FACADE.dll");
            return 2;
        }
        var facade = ModuleDefinition.ReadModule(args[2]);
        if (facade.Assembly.Name.Name != "netstandard" || facade.Assembly.Name.Version != new Version(2, 0, 0, 0))
        {
            Console.Error.WriteLine(args[2] + ": not the netstandard 2.0.0.0 reference assembly");
            return 1;
        }
        var surface = new HashSet<string>(facade.ExportedTypes.Select(t => t.FullName));
        surface.UnionWith(facade.Types.Select(t => t.FullName));

        var module = ModuleDefinition.ReadModule(args[0]);
        var netstandard = new AssemblyNameReference("netstandard", new Version(2, 0, 0, 0)) { PublicKeyToken = Token };
        var missing = new List<string>();
        foreach (TypeReference type in module.GetTypeReferences())
        {
            if (type.DeclaringType != null) continue; // a nested type follows its declaring type
            if (!(type.Scope is AssemblyNameReference)) continue;
            if (!surface.Contains(type.FullName)) missing.Add(type.FullName + " (from " + type.Scope.Name + ")");
            type.Scope = netstandard;
        }
        if (missing.Count > 0)
        {
            foreach (string name in missing) Console.Error.WriteLine("not in netstandard 2.0: " + name);
            return 1;
        }
        module.AssemblyReferences.Clear();
        module.AssemblyReferences.Add(netstandard);
        module.Write(args[1]);
        return 0;
    }
}
