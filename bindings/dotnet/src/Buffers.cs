using System;
using System.Text;

namespace Zarvo
{
    /// <summary>Conversions between managed values and the exports' buffers, and the sizes the library asks for.</summary>
    internal static class Buffers
    {
        /// <summary>Characters of the Base64 text of n bytes.</summary>
        internal static long EncodedLength(long n) => 4 * ((n + 2) / 3);

        /// <summary>The most bytes a Base64 text of n characters decodes to.</summary>
        internal static long DecodedBound(long n) => 3 * ((n + 3) / 4);

        /// <summary>A size the exports take (an unsigned 32-bit value), or an ArgumentException.</summary>
        internal static uint Size(long value, string parameter)
        {
            if (value < 0 || value > uint.MaxValue)
                throw new ZarvoArgumentException(ErrorCodes.Argument, null, parameter);
            return (uint)value;
        }

        /// <summary>
        /// A text argument (key, ciphertext, signature, digest text) as ASCII
        /// bytes with a NUL, surrounding whitespace removed.  Its buffer may
        /// hold a secret: the caller clears it.
        /// </summary>
        internal static byte[] Text(string text, string parameter, int room = 0)
        {
            if (text == null) throw new ArgumentNullException(parameter);
            string trimmed = text.Trim();
            var bytes = new byte[Math.Max(trimmed.Length + 1, room)];
            for (int i = 0; i < trimmed.Length; i++)
            {
                char c = trimmed[i];
                if (c == '\0' || c > 0x7F)
                {
                    Array.Clear(bytes, 0, bytes.Length);
                    throw new ArgumentException("a Base64 text holds ASCII characters only, and no NUL", parameter);
                }
                bytes[i] = (byte)c;
            }
            return bytes;
        }

        /// <summary>The ASCII text before the first NUL of buffer.</summary>
        internal static string Result(byte[] buffer)
        {
            int n = Array.IndexOf(buffer, (byte)0);
            return Encoding.ASCII.GetString(buffer, 0, n < 0 ? buffer.Length : n);
        }

        /// <summary>A copy of a range of bytes, checked as .NET's own APIs check it.</summary>
        internal static byte[] Range(byte[] data, int offset, int count, string parameter)
        {
            if (data == null) throw new ArgumentNullException(parameter);
            if (offset < 0) throw new ArgumentOutOfRangeException(nameof(offset));
            if (count < 0) throw new ArgumentOutOfRangeException(nameof(count));
            if (data.Length - offset < count)
                throw new ArgumentException("offset and count exceed the array", parameter);
            var copy = new byte[count];
            Buffer.BlockCopy(data, offset, copy, 0, count);
            return copy;
        }

        /// <summary>Overwrites a buffer that held a secret.</summary>
        internal static void Clear(byte[] buffer)
        {
            if (buffer != null) Array.Clear(buffer, 0, buffer.Length);
        }

        /// <summary>Throws the exception for a nonzero code.</summary>
        internal static void Check(int error, string function, string parameter = null)
        {
            if (error != ErrorCodes.Ok) throw ZarvoException.Create(error, function, parameter);
        }
    }
}
