using System.Runtime.InteropServices;

namespace Zarvo
{
    /// <summary>The library's eighteen exports, as zarvo.h declares them.</summary>
    /// <remarks>
    /// Arrays of bytes are blittable: the runtime pins them for the call and
    /// the library reads and writes the caller's own memory, so in-place
    /// results need no copy back and secret inputs leave no unmanaged copy.
    /// Paths go through the runtime's string marshalling (UTF-8 on Unix, the
    /// ANSI code page on Windows, as the exports read them); a character the
    /// code page lacks fails instead of becoming another file's name.
    /// On Linux the name "Zarvo" reaches libzarvo.so through the dllmap in
    /// Zarvo.Net.dll.config (Mono) or libZarvo.so beside it (.NET).
    /// </remarks>
    internal static class NativeMethods
    {
        internal const string Library = "Zarvo";

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int Zarvo_GetVersion();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern uint CodificarBuffer(byte[] data, uint length, byte[] text, ref int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern byte DecodificarBuffer(
            byte[] text, uint length, byte[] data, out uint decodedLength, ref int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_GetHash(
            byte[] data, uint length, int algorithm, byte[] text, uint textSize, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true,
            CharSet = CharSet.Ansi, BestFitMapping = false, ThrowOnUnmappableChar = true)]
        internal static extern void Zarvo_GetHashFromFile(
            string path, int algorithm, byte[] text, uint textSize, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_GetRandomBlock(byte[] buffer, uint length, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int Zarvo_GetRandomKey(byte[] text, uint textSize, uint bits, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_EncryptBuffer(
            byte[] data, uint length, byte[] keyText, int reserved, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_DecryptBuffer(
            byte[] data, uint length, byte[] keyText, int reserved, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_EncryptBufferPlain(
            byte[] data, uint length, byte[] key, int reserved, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_DecryptBufferPlain(
            byte[] data, uint length, byte[] key, int reserved, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true,
            CharSet = CharSet.Ansi, BestFitMapping = false, ThrowOnUnmappableChar = true)]
        internal static extern void Zarvo_EncryptFile(
            string sourcePath, string destinationPath, byte[] keyText, int reserved, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true,
            CharSet = CharSet.Ansi, BestFitMapping = false, ThrowOnUnmappableChar = true)]
        internal static extern void Zarvo_DecryptFile(
            string sourcePath, string destinationPath, byte[] keyText, int reserved, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_MakeKeys(byte[] publicKeyText, uint publicKeySize,
            byte[] privateKeyText, uint privateKeySize, int reserved, uint keyBits, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_EncryptWithPublic(
            byte[] text, uint textSize, byte[] publicKeyText, int reserved, uint keyBits, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_DecryptWithPrivate(
            byte[] text, byte[] privateKeyText, int reserved, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_EncryptHash(
            byte[] text, uint textSize, byte[] privateKeyText, int reserved, uint keyBits, out int error);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void Zarvo_DecryptHash(
            byte[] text, byte[] publicKeyText, int reserved, out int error);
    }
}
