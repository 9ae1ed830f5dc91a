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
            int length = raw.Length - 1;
            bool blank = true;
            for (int i = 0; i < length && blank; i++)
                blank = raw[i] == ' ' || (raw[i] >= '\t' && raw[i] <= '\r');
            if (blank) return new byte[0];
            var data = new byte[Math.Max(1, Buffers.DecodedBound(length))];
            int error = ErrorCodes.Ok;
            uint decoded;
            byte ok = NativeMethods.DecodificarBuffer(raw, (uint)length, data, out decoded, ref error);
            Buffers.Check(error, "DecodificarBuffer", nameof(text));
            if (ok == 0 || decoded == 0)
                throw new ZarvoArgumentException(ErrorCodes.Base64, "DecodificarBuffer", nameof(text));
            if (decoded == data.Length) return data;
            var result = new byte[decoded];
            Buffer.BlockCopy(data, 0, result, 0, (int)decoded);
            Buffers.Clear(data);
            return result;
        }
    }
}
