using System;
using System.IO;
using System.Runtime.CompilerServices;

namespace Zarvo
{
    public static partial class Crypto
    {
        private delegate void FileCall(string source, string destination, byte[] key, int reserved, out int error);

        /// <summary>Encrypts the file <paramref name="source"/> into <paramref name="destination"/> under a key text.</summary>
        /// <remarks>
        /// Blowfish-CBC with a zero IV over the file padded with random bytes
        /// to whole 8-byte blocks, then one byte counting them: the output is 1
        /// to 8 bytes longer.  Files of any size stream through 8 KiB.  Source
        /// and destination must be two files: the same file under any name is
        /// refused (<see cref="ZarvoFileException"/>) and left exactly as it
        /// was.  A failed call removes a destination that it created; one that
        /// existed may be left incomplete, so to replace a file atomically
        /// write to a temporary name and move it into place.
        /// </remarks>
        /// <param name="source">The file to encrypt.</param>
        /// <param name="destination">The encrypted file, created or replaced.</param>
        /// <param name="key">A key text, as <see cref="RandomKey"/> makes it.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoFileNotFoundException">There is no file at <paramref name="source"/>.</exception>
        /// <exception cref="ZarvoFileException">A file cannot be read or written; <see cref="ZarvoFileException.Path"/> names it.</exception>
        /// <exception cref="ZarvoArgumentException">The key text decodes to no bytes (code 5).</exception>
        [NullableContext(1)]
        public static void EncryptFile(string source, string destination, string key)
        {
            RunFile(NativeMethods.Zarvo_EncryptFile, "Zarvo_EncryptFile", source, destination, key, false);
        }

        /// <summary>Decrypts a file that <see cref="EncryptFile"/> (or <c>zarvo encrypt</c>) made, with the same key text.</summary>
        /// <remarks>As <see cref="EncryptFile"/> for the destination.  A wrong key is not detected: it gives other bytes of the same length.</remarks>
        /// <param name="source">The encrypted file.</param>
        /// <param name="destination">The plaintext file, created or replaced.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoFileNotFoundException">There is no file at <paramref name="source"/>.</exception>
        /// <exception cref="ZarvoFileException">A file cannot be read or written, or <paramref name="source"/> is no encrypted file.</exception>
        /// <exception cref="ZarvoArgumentException">The key text decodes to no bytes (code 5).</exception>
        [NullableContext(1)]
        public static void DecryptFile(string source, string destination, string key)
        {
            RunFile(NativeMethods.Zarvo_DecryptFile, "Zarvo_DecryptFile", source, destination, key, true);
        }

        private static void RunFile(FileCall call, string function, string source, string destination, string key,
            bool decrypting)
        {
            Files.CheckPath(source, nameof(source));
            Files.CheckPath(destination, nameof(destination));
            byte[] keyText = Buffers.Text(key, nameof(key));
            try
            {
                if (!File.Exists(source)) throw Files.SourceError(source, function, false);
                bool existed = File.Exists(destination) || Directory.Exists(destination);
                int error;
                call(source, destination, keyText, 0, out error);
                if (error == ErrorCodes.Ok) return;
                if (!existed) TryDelete(destination);
                if (error != ErrorCodes.File) Buffers.Check(error, function, nameof(key));
                Exception fault = Files.ReadError(source, function, decrypting);
                if (fault != null) throw fault;
                throw new ZarvoFileException(destination,
                    existed ? "cannot be written, or is the source file itself" : "cannot be written", function);
            }
            finally
            {
                Buffers.Clear(keyText);
            }
        }

        private static void TryDelete(string path)
        {
            try
            {
                if (File.Exists(path)) File.Delete(path);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
                // Left for the caller: the exception for the call's own failure follows.
            }
        }
    }
}
