using System;
using System.IO;
using System.Linq;
using System.Security.Cryptography;
using System.Text;

namespace Zarvo.Tests
{
    /// <summary>Version, Base64, digests and random material, against .NET's own implementations and coreutils.</summary>
    public static class DataTests
    {
        private static readonly byte[][] Inputs = new[] { 0, 1, 2, 3, 55, 56, 63, 64, 65, 1000, 8193 }
            .Select(n => Enumerable.Range(0, n).Select(i => (byte)(i * 7 + 3)).ToArray()).ToArray();

        [Case]
        public static void Version()
        {
            Check.Equal(0x00010001, Crypto.VersionNumber);
            Check.Equal(new Version(1, 1), Crypto.LibraryVersion);
        }

        [Case]
        public static void Base64MatchesConvert()
        {
            // RFC 4648's vectors, then every length to 70 against the framework's encoder.
            string[,] rfc = { { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
                { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" } };
            for (int i = 0; i < rfc.GetLength(0); i++)
            {
                Check.Equal(rfc[i, 1], Crypto.ToBase64(Encoding.ASCII.GetBytes(rfc[i, 0])), rfc[i, 0]);
                Check.Bytes(Encoding.ASCII.GetBytes(rfc[i, 0]), Crypto.FromBase64(rfc[i, 1]), rfc[i, 1]);
            }
            byte[] all = Enumerable.Range(0, 70).Select(i => (byte)(255 - i * 3)).ToArray();
            for (int n = 0; n <= all.Length; n++)
            {
                byte[] data = all.Take(n).ToArray();
                string text = Crypto.ToBase64(data);
                Check.Equal(Convert.ToBase64String(data), text, "length " + n);
                Check.Bytes(data, Crypto.FromBase64(text), "length " + n);
            }
        }

        [Case]
        public static void Base64Decoding()
        {
            Check.Bytes(new byte[] { 1, 2, 3, 4 }, Crypto.FromBase64(" AQID\r\nBA "), "whitespace");
            Check.Bytes(new byte[] { 1, 2, 3, 4 }, Crypto.FromBase64("AQIDBA"), "no padding");
            Check.Bytes(new byte[0], Crypto.FromBase64(" \t\n"), "blank");
            foreach (string bad in new[] { "!!!!", "A", "AQ=D", "AQIDBA==AQ" })
            {
                var e = Check.Code<ZarvoArgumentException>(5, () => Crypto.FromBase64(bad), bad);
                Check.Equal("text", e.ParamName, bad);
            }
            Check.Throws<ArgumentException>(() => Crypto.FromBase64("AQ\0D"), "NUL");
            Check.Throws<ArgumentException>(() => Crypto.FromBase64("AQ\u00e9D"), "not ASCII");
            Check.Throws<ArgumentNullException>(() => Crypto.FromBase64(null), "null text");
            Check.Throws<ArgumentNullException>(() => Crypto.ToBase64(null), "null data");
        }

        [Case]
        public static void HashMatchesFrameworkDigests()
        {
            using (var sha1 = SHA1.Create())
            using (var md5 = MD5.Create())
            {
                foreach (byte[] data in Inputs)
                {
                    Check.Equal(Convert.ToBase64String(sha1.ComputeHash(data)), Crypto.Hash(data), "SHA-1 of " + data.Length);
                    Check.Equal(Convert.ToBase64String(md5.ComputeHash(data)), Crypto.Hash(data, DigestAlgorithm.Md5),
                        "MD5 of " + data.Length);
                }
                byte[] big = Inputs.Last();
                foreach (var range in new[] { new[] { 0, 0 }, new[] { 0, 100 }, new[] { 1, 64 }, new[] { 8000, 193 } })
                {
                    string expected = Convert.ToBase64String(sha1.ComputeHash(big, range[0], range[1]));
                    Check.Equal(expected, Crypto.Hash(big, range[0], range[1]), "range " + range[0] + "+" + range[1]);
                }
            }
            Check.Equal("qZk+NkcGgWq6PiVxeFDCbJzQ2J0=", Crypto.Hash(Encoding.ASCII.GetBytes("abc")));
        }

        [Case]
        public static void HashRefusesBadArguments()
        {
            var data = new byte[10];
            Check.Throws<ArgumentNullException>(() => Crypto.Hash(null), "null");
            Check.Throws<ArgumentOutOfRangeException>(() => Crypto.Hash(data, (DigestAlgorithm)2), "algorithm 2");
            Check.Throws<ArgumentOutOfRangeException>(() => Crypto.Hash(data, -1, 2), "negative offset");
            Check.Throws<ArgumentOutOfRangeException>(() => Crypto.Hash(data, 0, -1), "negative count");
            Check.Throws<ArgumentException>(() => Crypto.Hash(data, 5, 6), "past the end");
            Check.Throws<ArgumentOutOfRangeException>(() => Crypto.HashFile("/", (DigestAlgorithm)(-1)), "file algorithm");
        }

        [Case]
        public static void HashFileMatchesCoreutils()
        {
            string folder = Env.Folder();
            foreach (byte[] data in new[] { Inputs[0], Inputs[4], Inputs.Last() })
            {
                string path = Path.Combine(folder, "data " + data.Length);
                File.WriteAllBytes(path, data);
                foreach (var tool in new[] { new { Name = "sha1sum", Algorithm = DigestAlgorithm.Sha1 },
                    new { Name = "md5sum", Algorithm = DigestAlgorithm.Md5 } })
                {
                    string hex = Env.Run(tool.Name, "\"" + path + "\"").Split(' ')[0];
                    byte[] digest = Enumerable.Range(0, hex.Length / 2)
                        .Select(i => Convert.ToByte(hex.Substring(2 * i, 2), 16)).ToArray();
                    Check.Equal(Convert.ToBase64String(digest), Crypto.HashFile(path, tool.Algorithm),
                        tool.Name + " of " + data.Length);
                    Check.Equal(Crypto.Hash(data, tool.Algorithm), Crypto.HashFile(path, tool.Algorithm), "buffer");
                }
            }
            Directory.Delete(folder, true);
        }

        [Case]
        public static void HashFileNamesTheFileAtFault()
        {
            string folder = Env.Folder();
            string missing = Path.Combine(folder, "missing");
            var notFound = Check.Code<ZarvoFileNotFoundException>(2, () => Crypto.HashFile(missing), "missing");
            Check.Equal(missing, notFound.FileName, "missing file's name");
            Check.True(notFound is IOException, "a missing file is an IOException");
            var isFolder = Check.Code<ZarvoFileException>(2, () => Crypto.HashFile(folder), "folder");
            Check.Equal(folder, isFolder.Path, "folder's name");
            Check.True(isFolder.Message.Contains(folder), "the message names the folder");
            Check.Throws<ArgumentNullException>(() => Crypto.HashFile(null), "null path");
            Check.Throws<ArgumentException>(() => Crypto.HashFile(""), "empty path");
            Check.Throws<ArgumentException>(() => Crypto.HashFile("a\0b"), "NUL in path");
            Directory.Delete(folder, true);
        }

        [Case]
        public static void RandomBytes()
        {
            foreach (int n in new[] { 1, 2, 16, 1000, 65537 })
                Check.Equal(n, Crypto.RandomBytes(n).Length, "length " + n);
            Check.True(!Crypto.RandomBytes(32).SequenceEqual(Crypto.RandomBytes(32)), "two draws differ");
            var buffer = new byte[64];
            Crypto.FillRandom(buffer);
            Check.True(buffer.Any(b => b != 0), "filled");
            Crypto.FillRandom(new byte[0]);
            Check.Throws<ArgumentOutOfRangeException>(() => Crypto.RandomBytes(0), "no bytes");
            Check.Throws<ArgumentOutOfRangeException>(() => Crypto.RandomBytes(-1), "negative");
            Check.Throws<ArgumentNullException>(() => Crypto.FillRandom(null), "null");
        }

        [Case]
        public static void RandomKeyLengths()
        {
            // bits -> the key's bytes, ⌊bits/8⌋; the text is their Base64.
            foreach (int bits in new[] { 0, 7, 8, 9, 15, 16, 128, 129, 256, 448, 576, 4096, 65536 })
            {
                string key = Crypto.RandomKey(bits);
                Check.Equal(Buffers(bits / 8), key.Length, bits + " bits: text length");
                Check.Equal(bits / 8, Crypto.FromBase64(key).Length, bits + " bits: key bytes");
            }
            Check.Equal(24, Crypto.RandomKey().Length, "default 128 bits");
            Check.True(Crypto.RandomKey() != Crypto.RandomKey(), "two keys differ");
            Check.Throws<ArgumentOutOfRangeException>(() => Crypto.RandomKey(-8), "negative");
        }

        private static int Buffers(int n) => 4 * ((n + 2) / 3);
    }
}
