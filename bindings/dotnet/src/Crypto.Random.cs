using System;
using System.Runtime.CompilerServices;
using System.Text;

namespace Zarvo
{
    public static partial class Crypto
    {
        /// <summary><paramref name="count"/> bytes from the library's Yarrow-256 generator, seeded by the operating system.</summary>
        /// <param name="count">How many bytes, at least 1.</param>
        /// <returns>A new array of random bytes.</returns>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is below 1.</exception>
        /// <exception cref="ZarvoException">The operating system's entropy source failed (code 105).</exception>
        [NullableContext(1)]
        public static byte[] RandomBytes(int count)
        {
            if (count < 1) throw new ArgumentOutOfRangeException(nameof(count), "at least one byte");
            var buffer = new byte[count];
            FillRandom(buffer);
            return buffer;
        }

        /// <summary>Fills <paramref name="buffer"/> with random bytes.</summary>
        /// <param name="buffer">The array to fill; an empty one is left as it is.</param>
        /// <exception cref="ArgumentNullException"><paramref name="buffer"/> is null.</exception>
        /// <exception cref="ZarvoException">The operating system's entropy source failed (code 105).</exception>
        [NullableContext(1)]
        public static void FillRandom(byte[] buffer)
        {
            if (buffer == null) throw new ArgumentNullException(nameof(buffer));
            if (buffer.Length == 0) return;
            int error;
            NativeMethods.Zarvo_GetRandomBlock(buffer, (uint)buffer.Length, out error);
            Buffers.Check(error, "Zarvo_GetRandomBlock");
        }

        /// <summary>The Base64 text of a random key of ⌊<paramref name="bits"/>/8⌋ bytes, for the Blowfish functions.</summary>
        /// <remarks>Blowfish uses at most the first 72 bytes (576 bits) of a key; keys below 128 bits are weak.</remarks>
        /// <param name="bits">The key size in bits (128 by default); below 8 gives the empty text.</param>
        /// <returns>The key text: 24 characters for 128 bits, 44 for 256.</returns>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="bits"/> is negative.</exception>
        /// <exception cref="ZarvoException">No memory (code 1), or the entropy source failed (code 105).</exception>
        [NullableContext(1)]
        public static string RandomKey(int bits = 128)
        {
            if (bits < 0) throw new ArgumentOutOfRangeException(nameof(bits), "a key size is not negative");
            long n = bits / 8;
            uint size = Buffers.Size(Math.Max(n + 6, Buffers.EncodedLength(n) + 1), nameof(bits));
            var text = new byte[size];
            try
            {
                int error;
                int length = NativeMethods.Zarvo_GetRandomKey(text, size, (uint)bits, out error);
                Buffers.Check(error, "Zarvo_GetRandomKey", nameof(bits));
                return Encoding.ASCII.GetString(text, 0, length);
            }
            finally
            {
                Buffers.Clear(text);
            }
        }
    }
}
