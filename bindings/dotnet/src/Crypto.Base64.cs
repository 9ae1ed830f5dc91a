using System;
using System.Runtime.CompilerServices;
using System.Text;

namespace Zarvo
{
    public static partial class Crypto
    {
        /// <summary>The standard Base64 text (RFC 4648, with padding) of <paramref name="data"/>.</summary>
        /// <param name="data">The bytes to encode; may be empty.</param>
        /// <returns>4·⌈n/3⌉ characters; the empty string for no bytes.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="data"/> is null.</exception>
        [NullableContext(1)]
        public static string ToBase64(byte[] data)
        {
            if (data == null) throw new ArgumentNullException(nameof(data));
            if (data.Length == 0) return "";
            var text = new byte[Buffers.EncodedLength(data.Length)];
            int error = ErrorCodes.Ok; // stored only on failure
            uint count = NativeMethods.CodificarBuffer(data, (uint)data.Length, text, ref error);
            Buffers.Check(error, "CodificarBuffer", nameof(data));
            return Encoding.ASCII.GetString(text, 0, (int)count);
        }

        /// <summary>The bytes of a Base64 text.</summary>
        /// <remarks>Whitespace is skipped and missing final padding accepted.</remarks>
        /// <param name="text">Standard Base64; empty or whitespace gives no bytes.</param>
        /// <returns>The decoded bytes.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="text"/> is null.</exception>
        /// <exception cref="ZarvoArgumentException">The text is not Base64 (code 5).</exception>
        [NullableContext(1)]
        public static byte[] FromBase64(string text)
        {
            byte[] raw = Buffers.Text(text, nameof(text));
            try
            {
                return Decode(raw, raw.Length - 1, nameof(text));
            }
            finally
            {
                Buffers.Clear(raw);
            }
        }

        /// <summary>The Base64 text of data as ASCII bytes, no NUL; the caller clears it.</summary>
        internal static byte[] Encode(byte[] data)
        {
            var text = new byte[Buffers.EncodedLength(data.Length)];
            if (data.Length == 0) return text;
            int error = ErrorCodes.Ok; // stored only on failure
            NativeMethods.CodificarBuffer(data, (uint)data.Length, text, ref error);
            Buffers.Check(error, "CodificarBuffer", nameof(data));
            return text;
        }

        /// <summary>
        /// The bytes of the Base64 text in the first length bytes of raw.  The
        /// text may be a plaintext's: only the result leaves, every scratch
        /// buffer is cleared.
        /// </summary>
        internal static byte[] Decode(byte[] raw, int length, string parameter)
        {
            bool blank = true;
            for (int i = 0; i < length && blank; i++)
                blank = raw[i] == ' ' || (raw[i] >= '\t' && raw[i] <= '\r');
            if (blank) return new byte[0];
            var data = new byte[Math.Max(1, Buffers.DecodedBound(length))];
            int error = ErrorCodes.Ok;
            uint decoded;
            byte ok = NativeMethods.DecodificarBuffer(raw, (uint)length, data, out decoded, ref error);
            Buffers.Check(error, "DecodificarBuffer", parameter);
            if (ok == 0 || decoded == 0)
                throw new ZarvoArgumentException(ErrorCodes.Base64, "DecodificarBuffer", parameter);
            if (decoded == data.Length) return data;
            var result = new byte[decoded];
            Buffer.BlockCopy(data, 0, result, 0, (int)decoded);
            Buffers.Clear(data);
            return result;
        }
    }
}
