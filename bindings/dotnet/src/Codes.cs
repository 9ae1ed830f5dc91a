using System.Collections.Generic;

namespace Zarvo
{
    /// <summary>The codes the library stores through its error pointer, with their meanings.</summary>
    /// <remarks>The meanings are the one-line comments of zarvo.h, word for word.</remarks>
    [System.Runtime.CompilerServices.NullableContext(1)]
    public static class ErrorCodes
    {
        /// <summary>Success.</summary>
        public const int Ok = 0;
        /// <summary>A scratch block cannot be allocated.</summary>
        public const int Alloc = 1;
        /// <summary>A file cannot be opened, read, written or closed.</summary>
        public const int File = 2;
        /// <summary>Null pointer, value out of range, or output too small.</summary>
        public const int Argument = 3;
        /// <summary>The cipher's block size leaves a file chunk of 0 bytes.</summary>
        public const int BlockSize = 4;
        /// <summary>A Base64 argument decodes to zero bytes.</summary>
        public const int Base64 = 5;
        /// <summary>A symmetric key the cipher does not accept (empty).</summary>
        public const int InvalidKey = 100;
        /// <summary>A key or number record is truncated, overlong or inconsistent.</summary>
        public const int MalformedRecord = 101;
        /// <summary>The message is too long for the RSA key.</summary>
        public const int MessageTooLong = 102;
        /// <summary>RSA decryption or padding check failed.</summary>
        public const int Decrypt = 103;
        /// <summary>Key generation failed, or the key size is outside 512..16384 bits.</summary>
        public const int KeyGeneration = 104;
        /// <summary>The operating system's entropy source failed.</summary>
        public const int Entropy = 105;
        /// <summary>An unexpected internal failure.</summary>
        public const int Internal = 106;

        private static readonly Dictionary<int, string> Meanings = new Dictionary<int, string>
        {
            { 0, "success" },
            { 1, "a scratch block cannot be allocated" },
            { 2, "a file cannot be opened, read, written or closed" },
            { 3, "null pointer, value out of range, or output too small" },
            { 4, "the cipher's block size leaves a file chunk of 0 bytes" },
            { 5, "a Base64 argument decodes to zero bytes" },
            { 100, "a symmetric key the cipher does not accept (empty)" },
            { 101, "a key or number record is truncated, overlong or inconsistent" },
            { 102, "the message is too long for the RSA key" },
            { 103, "RSA decryption or padding check failed" },
            { 104, "key generation failed, or the key size is outside 512..16384 bits" },
            { 105, "the operating system's entropy source failed" },
            { 106, "an unexpected internal failure" },
        };

        /// <summary>Every code the library stores, in ascending order.</summary>
        public static IReadOnlyList<int> All { get; } = new List<int>(Meanings.Keys).AsReadOnly();

        /// <summary>The meaning of <paramref name="code"/>, or "unknown error code".</summary>
        /// <param name="code">A code the library stored.</param>
        /// <returns>The one-line meaning of the code.</returns>
        public static string Meaning(int code)
        {
            string meaning;
            return Meanings.TryGetValue(code, out meaning) ? meaning : "unknown error code";
        }
    }
}
