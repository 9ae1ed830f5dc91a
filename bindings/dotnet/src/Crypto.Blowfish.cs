using System;
using System.Runtime.CompilerServices;
using System.Text;

namespace Zarvo
{
    public static partial class Crypto
    {
        private delegate void InPlace(byte[] data, uint length, byte[] key, int reserved, out int error);

        /// <summary>Blowfish-CBC encryption of <paramref name="data"/> under a key text, with a zero IV.</summary>
        /// <remarks>
        /// The result has the length of the input (a partial last block uses
        /// residual block termination): nothing is added, no IV, padding or
        /// check value, so equal plaintexts give equal ciphertexts and a wrong
        /// key is not detected.  Keys longer than 72 bytes use their first 72.
        /// </remarks>
        /// <param name="data">The plaintext; may be empty.  It is not changed.</param>
        /// <param name="key">A key text, as <see cref="RandomKey"/> makes it.</param>
        /// <returns>A new array with the ciphertext.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoArgumentException">The key text decodes to no bytes (code 5).</exception>
        [NullableContext(1)]
        public static byte[] EncryptBuffer(byte[] data, string key)
        {
            return Transform(NativeMethods.Zarvo_EncryptBuffer, "Zarvo_EncryptBuffer", data, Buffers.Text(key, nameof(key)));
        }

        /// <summary>Undoes <see cref="EncryptBuffer"/> with the same key text.</summary>
        /// <param name="data">The ciphertext; it is not changed.</param>
        /// <param name="key">The key text.</param>
        /// <returns>A new array with the plaintext.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoArgumentException">The key text decodes to no bytes (code 5).</exception>
        [NullableContext(1)]
        public static byte[] DecryptBuffer(byte[] data, string key)
        {
            return Transform(NativeMethods.Zarvo_DecryptBuffer, "Zarvo_DecryptBuffer", data, Buffers.Text(key, nameof(key)));
        }

        /// <summary>As <see cref="EncryptBuffer"/>, with the bytes of <paramref name="key"/> themselves as the key.</summary>
        /// <remarks>A pass phrase used as a key is only as strong as the phrase; prefer <see cref="RandomKey"/>.</remarks>
        /// <param name="data">The plaintext; it is not changed.</param>
        /// <param name="key">The key bytes: at least one, and no zero byte.</param>
        /// <returns>A new array with the ciphertext.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="key"/> holds a zero byte.</exception>
        /// <exception cref="ZarvoKeyException"><paramref name="key"/> is empty (code 100).</exception>
        [NullableContext(1)]
        public static byte[] EncryptBufferPlain(byte[] data, byte[] key)
        {
            return Transform(NativeMethods.Zarvo_EncryptBufferPlain, "Zarvo_EncryptBufferPlain", data, PlainKey(key));
        }

        /// <summary>Undoes <see cref="EncryptBufferPlain(byte[], byte[])"/> with the same key bytes.</summary>
        /// <param name="data">The ciphertext; it is not changed.</param>
        /// <param name="key">The key bytes.</param>
        /// <returns>A new array with the plaintext.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="key"/> holds a zero byte.</exception>
        /// <exception cref="ZarvoKeyException"><paramref name="key"/> is empty (code 100).</exception>
        [NullableContext(1)]
        public static byte[] DecryptBufferPlain(byte[] data, byte[] key)
        {
            return Transform(NativeMethods.Zarvo_DecryptBufferPlain, "Zarvo_DecryptBufferPlain", data, PlainKey(key));
        }

        /// <summary>As <see cref="EncryptBufferPlain(byte[], byte[])"/>, the key being the UTF-8 bytes of <paramref name="key"/>.</summary>
        /// <param name="data">The plaintext; it is not changed.</param>
        /// <param name="key">The key; no NUL character.</param>
        /// <returns>A new array with the ciphertext.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="key"/> holds a NUL character.</exception>
        /// <exception cref="ZarvoKeyException"><paramref name="key"/> is empty (code 100).</exception>
        [NullableContext(1)]
        public static byte[] EncryptBufferPlain(byte[] data, string key)
        {
            return Transform(NativeMethods.Zarvo_EncryptBufferPlain, "Zarvo_EncryptBufferPlain", data, PlainKey(key));
        }

        /// <summary>Undoes <see cref="EncryptBufferPlain(byte[], string)"/> with the same key.</summary>
        /// <param name="data">The ciphertext; it is not changed.</param>
        /// <param name="key">The key; no NUL character.</param>
        /// <returns>A new array with the plaintext.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="key"/> holds a NUL character.</exception>
        /// <exception cref="ZarvoKeyException"><paramref name="key"/> is empty (code 100).</exception>
        [NullableContext(1)]
        public static byte[] DecryptBufferPlain(byte[] data, string key)
        {
            return Transform(NativeMethods.Zarvo_DecryptBufferPlain, "Zarvo_DecryptBufferPlain", data, PlainKey(key));
        }

        private static byte[] Transform(InPlace call, string function, byte[] data, byte[] key)
        {
            try
            {
                if (data == null) throw new ArgumentNullException(nameof(data));
                // A copy the library works on in place; an empty one still
                // needs a pointer.
                var buffer = new byte[Math.Max(1, data.Length)];
                Buffer.BlockCopy(data, 0, buffer, 0, data.Length);
                int error;
                call(buffer, (uint)data.Length, key, 0, out error);
                if (error != ErrorCodes.Ok)
                {
                    Buffers.Clear(buffer);
                    Buffers.Check(error, function, nameof(key));
                }
                if (buffer.Length == data.Length) return buffer;
                return new byte[0];
            }
            finally
            {
                Buffers.Clear(key);
            }
        }

        private static byte[] PlainKey(byte[] key)
        {
            if (key == null) throw new ArgumentNullException(nameof(key));
            if (Array.IndexOf(key, (byte)0) >= 0)
                throw new ArgumentException("a plain key holds no zero byte", nameof(key));
            var text = new byte[key.Length + 1];
            Buffer.BlockCopy(key, 0, text, 0, key.Length);
            return text;
        }

        private static byte[] PlainKey(string key)
        {
            if (key == null) throw new ArgumentNullException(nameof(key));
            if (key.IndexOf('\0') >= 0)
                throw new ArgumentException("a plain key holds no NUL character", nameof(key));
            var text = new byte[Encoding.UTF8.GetByteCount(key) + 1];
            Encoding.UTF8.GetBytes(key, 0, key.Length, text, 0);
            return text;
        }
    }
}
