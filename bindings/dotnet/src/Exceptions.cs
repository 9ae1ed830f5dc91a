using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Security.Cryptography;

namespace Zarvo
{
    /// <summary>
    /// What every exception for a code of the library carries.  The binding's
    /// exceptions derive from the standard type that fits the failure
    /// (<see cref="IOException"/>, <see cref="ArgumentException"/>,
    /// <see cref="CryptographicException"/>), so one interface joins them:
    /// <c>catch (Exception e) when (e is IZarvoException z)</c> catches them all.
    /// </summary>
    [NullableContext(1)]
    public interface IZarvoException
    {
        /// <summary>The code the library stored (see <see cref="ErrorCodes"/>).</summary>
        int Code { get; }

        /// <summary>The code's meaning, as <see cref="ErrorCodes.Meaning"/> gives it.</summary>
        string Meaning { get; }

        /// <summary>The export that stored the code, or null when the binding refused the call itself.</summary>
        [Nullable(2)]
        string Function { get; }
    }

    /// <summary>
    /// A failure of the library that no standard exception type describes:
    /// memory (code 1), the block size (4), the entropy source (105), an
    /// internal failure (106).  It is also the type <see cref="Create"/>
    /// gives for a code it does not know.
    /// </summary>
    [NullableContext(1)]
    public class ZarvoException : Exception, IZarvoException
    {
        /// <summary>A failure with <paramref name="code"/> from <paramref name="function"/>.</summary>
        /// <param name="code">The code the library stored.</param>
        /// <param name="function">The export that stored it, or null.</param>
        public ZarvoException(int code, [Nullable(2)] string function)
            : base(Describe(code, function))
        {
            Code = code;
            Function = function;
        }

        /// <inheritdoc/>
        public int Code { get; }

        /// <inheritdoc/>
        public string Meaning => ErrorCodes.Meaning(Code);

        /// <inheritdoc/>
        [Nullable(2)]
        public string Function { get; }

        /// <summary>The exception the binding throws for <paramref name="code"/>.</summary>
        /// <param name="code">A nonzero code the library stored.</param>
        /// <param name="function">The export that stored it.</param>
        /// <param name="parameter">The argument concerned, for codes 3 and 5, or null.</param>
        /// <returns>A <see cref="ZarvoArgumentException"/> for 3 and 5, a
        /// <see cref="ZarvoCryptographicException"/> (or one of its subtypes) for 100 to 104,
        /// otherwise a <see cref="ZarvoException"/>.  Code 2 names a file: the binding throws
        /// <see cref="ZarvoFileException"/> or <see cref="ZarvoFileNotFoundException"/> for it.</returns>
        public static Exception Create(int code, [Nullable(2)] string function, [Nullable(2)] string parameter = null)
        {
            switch (code)
            {
                case ErrorCodes.Argument:
                case ErrorCodes.Base64:
                    return new ZarvoArgumentException(code, function, parameter);
                case ErrorCodes.InvalidKey:
                    return new ZarvoKeyException(function);
                case ErrorCodes.MalformedRecord:
                    return new ZarvoRecordException(function);
                case ErrorCodes.Decrypt:
                    return new ZarvoDecryptionException(function);
                case ErrorCodes.MessageTooLong:
                case ErrorCodes.KeyGeneration:
                    return new ZarvoCryptographicException(code, function);
                default:
                    return new ZarvoException(code, function);
            }
        }

        internal static string Describe(int code, [Nullable(2)] string function)
        {
            string where = function == null ? "" : function + ": ";
            return where + "error " + code + ": " + ErrorCodes.Meaning(code);
        }
    }

    /// <summary>
    /// A file that cannot be opened, read, written or closed (code 2).
    /// <see cref="Path"/> names the file at fault.
    /// </summary>
    [NullableContext(1)]
    public class ZarvoFileException : IOException, IZarvoException
    {
        /// <summary>A failure on the file at <paramref name="path"/>.</summary>
        /// <param name="path">The file at fault.</param>
        /// <param name="reason">What went wrong, or null for the code's meaning.</param>
        /// <param name="function">The export that stored the code, or null.</param>
        public ZarvoFileException(string path, [Nullable(2)] string reason, [Nullable(2)] string function)
            : base(FileMessage(path, reason, function))
        {
            Path = path;
            Function = function;
            HResult = unchecked((int)0x80070020); // the HRESULT family of I/O errors
        }

        /// <summary>The file at fault.</summary>
        public string Path { get; }

        /// <inheritdoc/>
        public int Code => ErrorCodes.File;

        /// <inheritdoc/>
        public string Meaning => ErrorCodes.Meaning(ErrorCodes.File);

        /// <inheritdoc/>
        [Nullable(2)]
        public string Function { get; }

        internal static string FileMessage(string path, [Nullable(2)] string reason, [Nullable(2)] string function)
        {
            string where = function == null ? "" : function + ": ";
            return where + "error 2: " + (reason ?? ErrorCodes.Meaning(ErrorCodes.File)) + ": '" + path + "'";
        }
    }

    /// <summary>A file that does not exist (code 2); <see cref="FileNotFoundException.FileName"/> names it.</summary>
    [NullableContext(1)]
    public class ZarvoFileNotFoundException : FileNotFoundException, IZarvoException
    {
        /// <summary>A missing file at <paramref name="path"/>.</summary>
        /// <param name="path">The file that does not exist.</param>
        /// <param name="function">The export concerned, or null.</param>
        public ZarvoFileNotFoundException(string path, [Nullable(2)] string function)
            : base(ZarvoFileException.FileMessage(path, "no such file", function), path)
        {
            Function = function;
        }

        /// <inheritdoc/>
        public int Code => ErrorCodes.File;

        /// <inheritdoc/>
        public string Meaning => ErrorCodes.Meaning(ErrorCodes.File);

        /// <inheritdoc/>
        [Nullable(2)]
        public string Function { get; }
    }

    /// <summary>
    /// An argument the library refuses: a size out of range or a buffer too
    /// small (code 3), a Base64 text that decodes to no bytes (code 5).
    /// <see cref="ArgumentException.ParamName"/> names the argument where known.
    /// </summary>
    [NullableContext(1)]
    public class ZarvoArgumentException : ArgumentException, IZarvoException
    {
        /// <summary>A refused argument.</summary>
        /// <param name="code">3 or 5.</param>
        /// <param name="function">The export that stored the code, or null.</param>
        /// <param name="parameter">The argument concerned, or null.</param>
        public ZarvoArgumentException(int code, [Nullable(2)] string function, [Nullable(2)] string parameter)
            : base(ZarvoException.Describe(code, function), parameter)
        {
            Code = code;
            Function = function;
        }

        /// <inheritdoc/>
        public int Code { get; }

        /// <inheritdoc/>
        public string Meaning => ErrorCodes.Meaning(Code);

        /// <inheritdoc/>
        [Nullable(2)]
        public string Function { get; }
    }

    /// <summary>
    /// A key, record or message the cipher cannot use (codes 100 to 104): the
    /// message too long for the key (102) and a failed key generation (104)
    /// are of this type, the others of its subtypes.
    /// </summary>
    [NullableContext(1)]
    public class ZarvoCryptographicException : CryptographicException, IZarvoException
    {
        /// <summary>A cryptographic failure with <paramref name="code"/>.</summary>
        /// <param name="code">The code the library stored.</param>
        /// <param name="function">The export that stored it, or null.</param>
        public ZarvoCryptographicException(int code, [Nullable(2)] string function)
            : base(ZarvoException.Describe(code, function))
        {
            Code = code;
            Function = function;
        }

        /// <inheritdoc/>
        public int Code { get; }

        /// <inheritdoc/>
        public string Meaning => ErrorCodes.Meaning(Code);

        /// <inheritdoc/>
        [Nullable(2)]
        public string Function { get; }
    }

    /// <summary>A symmetric key the cipher does not accept: an empty plain key (code 100).</summary>
    [NullableContext(1)]
    public class ZarvoKeyException : ZarvoCryptographicException
    {
        /// <summary>A refused key.</summary>
        /// <param name="function">The export that stored the code, or null.</param>
        public ZarvoKeyException([Nullable(2)] string function) : base(ErrorCodes.InvalidKey, function) { }
    }

    /// <summary>
    /// A key, ciphertext or signature text that decodes, but not to a valid
    /// record (code 101): truncated, overlong, or a private key whose parts
    /// do not fit together.
    /// </summary>
    [NullableContext(1)]
    public class ZarvoRecordException : ZarvoCryptographicException
    {
        /// <summary>A malformed record.</summary>
        /// <param name="function">The export that stored the code, or null.</param>
        public ZarvoRecordException([Nullable(2)] string function) : base(ErrorCodes.MalformedRecord, function) { }
    }

    /// <summary>
    /// RSA decryption or the padding check failed (code 103): a wrong key, or
    /// a changed ciphertext or signature.  Every cause gives this one type.
    /// </summary>
    [NullableContext(1)]
    public class ZarvoDecryptionException : ZarvoCryptographicException
    {
        /// <summary>A failed decryption.</summary>
        /// <param name="function">The export that stored the code, or null.</param>
        public ZarvoDecryptionException([Nullable(2)] string function) : base(ErrorCodes.Decrypt, function) { }
    }
}
