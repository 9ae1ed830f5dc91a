using System;
using System.Runtime.CompilerServices;

namespace Zarvo
{
    /// <summary>
    /// The library's functions: digests, random material, Blowfish over
    /// buffers and files, RSA keys, encryption and signatures, Base64.
    /// </summary>
    /// <remarks>
    /// Key, ciphertext, signature and digest texts are standard Base64
    /// strings, as the library writes them; data is <see cref="T:System.Byte[]"/>.
    /// Every output buffer is sized here by the library's own rules.  A code
    /// the library stores becomes an exception: see <see cref="IZarvoException"/>.
    /// Every method may be called from any number of threads at once; none
    /// keeps state between calls.  Buffers that held a key or a plaintext on
    /// its way through the call are cleared before the method returns.
    /// </remarks>
    [NullableContext(1)]
    public static partial class Crypto
    {
        /// <summary>The interface version of the loaded library: 0x00010001 for 1.1.</summary>
        public static int VersionNumber => NativeMethods.Zarvo_GetVersion();

        /// <summary>The loaded library's version, major and minor: 1.1.</summary>
        public static Version LibraryVersion
        {
            get
            {
                int number = VersionNumber;
                return new Version((number >> 16) & 0xFFFF, number & 0xFFFF);
            }
        }
    }
}
