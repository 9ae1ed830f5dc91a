using System.Reflection;
using System.Runtime.Versioning;

[assembly: AssemblyTitle("Zarvo.Net")]
[assembly: AssemblyDescription(".NET binding of the Zarvo cryptographic library")]
[assembly: AssemblyProduct("Zarvo")]
[assembly: AssemblyVersion("1.1.0.0")]
[assembly: AssemblyFileVersion("1.1.0.0")]
[assembly: AssemblyInformationalVersion("1.1.0")]
[assembly: TargetFramework(".NETStandard,Version=v2.0", FrameworkDisplayName = "")]
