using System;
using System.IO;

namespace Zarvo
{
    /// <summary>
    /// Which file a code 2 is about.  The library says only that a file
    /// failed; these checks, made after the failure, name the source when it
    /// is missing, unreadable or (decrypting) no encrypted file, and otherwise
    /// the destination.
    /// </summary>
    internal static class Files
    {
        internal static void CheckPath(string path, string parameter)
        {
            if (path == null) throw new ArgumentNullException(parameter);
            if (path.Length == 0 || path.IndexOf('\0') >= 0)
                throw new ArgumentException("a path is not empty and holds no NUL character", parameter);
        }

        /// <summary>The exception for a source that cannot be read, or null when it can.</summary>
        internal static Exception ReadError(string path, string function, bool checkFormat)
        {
            if (Directory.Exists(path)) return new ZarvoFileException(path, "is a folder", function);
            if (!File.Exists(path)) return new ZarvoFileNotFoundException(path, function);
            long length;
            int last = 0;
            try
            {
                using (var stream = new FileStream(path, FileMode.Open, FileAccess.Read, FileShare.ReadWrite))
                {
                    length = stream.Length;
                    if (checkFormat && length > 0)
                    {
                        stream.Seek(-1, SeekOrigin.End);
                        last = stream.ReadByte();
                    }
                }
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
                return new ZarvoFileException(path, e.Message, function);
            }
            if (checkFormat && (length % 8 != 1 || last > 7))
                return new ZarvoFileException(path,
                    "not an encrypted file (its length or final byte cannot come from the encrypted-file format)",
                    function);
            return null;
        }

        /// <summary>The exception for a code 2 from a call that reads one file only.</summary>
        internal static Exception SourceError(string path, string function, bool checkFormat)
        {
            return ReadError(path, function, checkFormat) ??
                new ZarvoFileException(path, "the file cannot be read to its end", function);
        }
    }
}
