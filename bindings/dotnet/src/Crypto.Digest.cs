using System;
using System.IO;
using System.Runtime.CompilerServices;

namespace Zarvo
{
    public static partial class Crypto
    {
        // Room for the longest digest text (SHA-1: 28 characters and a NUL)
        // and the export's own minimum, n + 6.
        private const int DigestTextSize = 64;

        /// <summary>The Base64 digest text of <paramref name="data"/>.</summary>
        /// <param name="data">The bytes to digest; may be empty.</param>
        /// <param name="algorithm">SHA-1 (the default) or MD5.</param>
        /// <returns>28 characters for SHA-1, 24 for MD5.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="data"/> is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="algorithm"/> is neither digest.</exception>
        [NullableContext(1)]
        public static string Hash(byte[] data, DigestAlgorithm algorithm = DigestAlgorithm.Sha1)
        {
            if (data == null) throw new ArgumentNullException(nameof(data));
            return HashRange(data, data.Length, algorithm);
        }

        /// <summary>The Base64 digest text of <paramref name="count"/> bytes of <paramref name="data"/> from <paramref name="offset"/>.</summary>
        /// <param name="data">The array that holds the bytes.</param>
        /// <param name="offset">Where they start.</param>
        /// <param name="count">How many.</param>
        /// <param name="algorithm">SHA-1 (the default) or MD5.</param>
        /// <returns>The digest text.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="data"/> is null.</exception>
        /// <exception cref="ArgumentException">The range lies outside the array, or <paramref name="algorithm"/> is neither digest.</exception>
        [NullableContext(1)]
        public static string Hash(byte[] data, int offset, int count, DigestAlgorithm algorithm = DigestAlgorithm.Sha1)
        {
            if (offset == 0 && data != null && count >= 0 && count <= data.Length)
                return HashRange(data, count, algorithm);
            byte[] copy = Buffers.Range(data, offset, count, nameof(data));
            try
            {
                return HashRange(copy, count, algorithm);
            }
            finally
            {
                Buffers.Clear(copy);
            }
        }

        private static string HashRange(byte[] data, int count, DigestAlgorithm algorithm)
        {
            int number = Algorithm(algorithm);
            var text = new byte[DigestTextSize];
            int error;
            // The export wants a pointer even for no bytes.
            NativeMethods.Zarvo_GetHash(data.Length == 0 ? new byte[1] : data, (uint)count, number, text,
                (uint)text.Length, out error);
            Buffers.Check(error, "Zarvo_GetHash");
            return Buffers.Result(text);
        }

        /// <summary>The Base64 digest text of the file at <paramref name="path"/>, read once in 8 KiB pieces.</summary>
        /// <param name="path">The file to digest (files of any size).</param>
        /// <param name="algorithm">SHA-1 (the default) or MD5.</param>
        /// <returns>The digest text.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="path"/> is null.</exception>
        /// <exception cref="ZarvoFileNotFoundException">There is no file at <paramref name="path"/>.</exception>
        /// <exception cref="ZarvoFileException">The file cannot be opened or read to its end.</exception>
        [NullableContext(1)]
        public static string HashFile(string path, DigestAlgorithm algorithm = DigestAlgorithm.Sha1)
        {
            Files.CheckPath(path, nameof(path));
            int number = Algorithm(algorithm);
            var text = new byte[DigestTextSize];
            int error;
            NativeMethods.Zarvo_GetHashFromFile(path, number, text, (uint)text.Length, out error);
            if (error == ErrorCodes.File) throw Files.SourceError(path, "Zarvo_GetHashFromFile", false);
            Buffers.Check(error, "Zarvo_GetHashFromFile");
            return Buffers.Result(text);
        }

        private static int Algorithm(DigestAlgorithm algorithm)
        {
            if (algorithm != DigestAlgorithm.Sha1 && algorithm != DigestAlgorithm.Md5)
                throw new ArgumentOutOfRangeException(nameof(algorithm), "the digest is SHA-1 or MD5");
            return (int)algorithm;
        }
    }
}
