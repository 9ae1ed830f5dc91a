using System;
using System.IO;
using System.Linq;
using System.Security.Cryptography;
using System.Text;

namespace Zarvo.Tests
{
    /// <summary>Blowfish over buffers and files, and the files' interop with the zarvo tool.</summary>
    public static class BlowfishTests
    {
        private static byte[] Hex(string hex) =>
            Enumerable.Range(0, hex.Length / 2).Select(i => Convert.ToByte(hex.Substring(2 * i, 2), 16)).ToArray();

        [Case]
        public static void KnownAnswers()
        {
            // Schneier's ECB vectors: one block under CBC with a zero IV is one ECB block.
            string[,] vectors =
            {
                { "0000000000000000", "0000000000000000", "4EF997456198DD78" },
                { "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A" },
                { "3000000000000000", "1000000000000001", "7D856F9A613063F2" },
                { "0123456789ABCDEF", "1111111111111111", "61F9C3802281B096" },
                { "FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D" },
            };
            for (int i = 0; i < vectors.GetLength(0); i++)
            {
                string key = Convert.ToBase64String(Hex(vectors[i, 0]));
                byte[] plain = Hex(vectors[i, 1]);
                Check.Bytes(Hex(vectors[i, 2]), Crypto.EncryptBuffer(plain, key), "key " + vectors[i, 0]);
                Check.Bytes(plain, Crypto.DecryptBuffer(Hex(vectors[i, 2]), key), "key " + vectors[i, 0]);
            }
        }

        [Case]
        public static void EveryLengthRoundTrips()
        {
            string key = Crypto.RandomKey(256);
            byte[] plainKey = Encoding.ASCII.GetBytes("key bytes");
            for (int n = 0; n <= 33; n++)
            {
                byte[] data = Enumerable.Range(0, n).Select(i => (byte)(i + 1)).ToArray();
                byte[] copy = (byte[])data.Clone();
                byte[] sealedData = Crypto.EncryptBuffer(data, key);
                Check.Bytes(copy, data, "input untouched, length " + n);
                Check.Equal(n, sealedData.Length, "same length");
                if (n >= 8) Check.True(!sealedData.SequenceEqual(data), "encrypted, length " + n);
                Check.Bytes(data, Crypto.DecryptBuffer(sealedData, key), "length " + n);
                Check.Bytes(data, Crypto.DecryptBufferPlain(Crypto.EncryptBufferPlain(data, plainKey), plainKey),
                    "plain, length " + n);
            }
        }

        [Case]
        public static void PlainAndTextKeysAgree()
        {
            // The same key bytes give the same result through either pair,
            // and a string key is its UTF-8 bytes.
            byte[] data = Encoding.ASCII.GetBytes("account 0042: balance 1200");
            foreach (string phrase in new[] { "k", "key bytes", "gr\u00fc\u00dfe \u2603", new string('x', 72), new string('y', 100) })
            {
                byte[] bytes = Encoding.UTF8.GetBytes(phrase);
                byte[] expected = Crypto.EncryptBuffer(data, Convert.ToBase64String(bytes));
                Check.Bytes(expected, Crypto.EncryptBufferPlain(data, bytes), phrase);
                Check.Bytes(expected, Crypto.EncryptBufferPlain(data, phrase), phrase);
                Check.Bytes(data, Crypto.DecryptBufferPlain(expected, phrase), phrase);
            }
            // Past 72 bytes a key is its first 72.
            Check.Bytes(Crypto.EncryptBufferPlain(data, new string('z', 72)),
                Crypto.EncryptBufferPlain(data, new string('z', 72) + "tail"), "73rd byte ignored");
        }

        [Case]
        public static void BufferErrors()
        {
            var data = new byte[16];
            foreach (string key in new[] { "", "   ", "!!!!", "A" })
            {
                var e = Check.Code<ZarvoArgumentException>(5, () => Crypto.EncryptBuffer(data, key), "key '" + key + "'");
                Check.Equal("key", e.ParamName, "the key is named");
                Check.Code<ZarvoArgumentException>(5, () => Crypto.DecryptBuffer(data, key), "decrypt, key '" + key + "'");
            }
            var empty = Check.Code<ZarvoKeyException>(100, () => Crypto.EncryptBufferPlain(data, ""), "empty plain key");
            Check.True(empty is CryptographicException, "a refused key is a CryptographicException");
            Check.Code<ZarvoKeyException>(100, () => Crypto.DecryptBufferPlain(data, new byte[0]), "empty plain bytes");
            Check.Throws<ArgumentException>(() => Crypto.EncryptBufferPlain(data, new byte[] { 1, 0, 2 }), "zero byte");
            Check.Throws<ArgumentException>(() => Crypto.EncryptBufferPlain(data, "a\0b"), "NUL");
            Check.Throws<ArgumentException>(() => Crypto.EncryptBuffer(data, "AAAA\u00e9"), "non-ASCII key text");
            Check.Throws<ArgumentNullException>(() => Crypto.EncryptBuffer(null, "AAAA"), "null data");
            Check.Throws<ArgumentNullException>(() => Crypto.EncryptBuffer(data, null), "null key");
            Check.Throws<ArgumentNullException>(() => Crypto.DecryptBufferPlain(data, (string)null), "null plain key");
        }

        [Case]
        public static void FilesRoundTrip()
        {
            string folder = Env.Folder();
            string key = Crypto.RandomKey(128);
            foreach (int n in new[] { 0, 1, 7, 8, 9, 8191, 8192, 8193, 100000 })
            {
                byte[] data = Crypto.RandomBytes(Math.Max(n, 1)).Take(n).ToArray();
                string plain = Path.Combine(folder, "plain"), sealedPath = Path.Combine(folder, "sealed"),
                    back = Path.Combine(folder, "back");
                File.WriteAllBytes(plain, data);
                Crypto.EncryptFile(plain, sealedPath, key);
                long extra = new FileInfo(sealedPath).Length - n;
                Check.True(extra >= 1 && extra <= 8, "1 to 8 bytes longer, length " + n);
                Crypto.DecryptFile(sealedPath, back, key);
                Check.Bytes(data, File.ReadAllBytes(back), "length " + n);
            }
            Directory.Delete(folder, true);
        }

        [Case]
        public static void FilesInteroperateWithTheTool()
        {
            string folder = Env.Folder();
            string keyFile = Path.Combine(folder, "report.key");
            Env.Run(Env.Tool, "key -o \"" + keyFile + "\"");
            string key = File.ReadAllText(keyFile).Trim();
            byte[] data = Crypto.RandomBytes(20000);
            string plain = Path.Combine(folder, "report.pdf");
            File.WriteAllBytes(plain, data);

            string byTool = Path.Combine(folder, "by-tool.zarvo"), fromTool = Path.Combine(folder, "from-tool");
            Env.Run(Env.Tool, "encrypt -k \"" + keyFile + "\" \"" + plain + "\" -o \"" + byTool + "\"");
            Crypto.DecryptFile(byTool, fromTool, key);
            Check.Bytes(data, File.ReadAllBytes(fromTool), "zarvo encrypt, then DecryptFile");

            string byBinding = Path.Combine(folder, "by-binding.zarvo"), fromBinding = Path.Combine(folder, "from-binding");
            Crypto.EncryptFile(plain, byBinding, key);
            Env.Run(Env.Tool, "decrypt -k \"" + keyFile + "\" \"" + byBinding + "\" -o \"" + fromBinding + "\"");
            Check.Bytes(data, File.ReadAllBytes(fromBinding), "EncryptFile, then zarvo decrypt");
            Directory.Delete(folder, true);
        }

        [Case]
        public static void FileErrorsNameTheFile()
        {
            string folder = Env.Folder();
            string key = Crypto.RandomKey();
            string plain = Path.Combine(folder, "plain");
            File.WriteAllBytes(plain, Encoding.ASCII.GetBytes("twelve bytes"));
            string output = Path.Combine(folder, "out");

            string missing = Path.Combine(folder, "missing");
            var notFound = Check.Code<ZarvoFileNotFoundException>(2, () => Crypto.EncryptFile(missing, output, key), "missing source");
            Check.Equal(missing, notFound.FileName, "names the source");
            Check.True(!File.Exists(output), "no destination for a missing source");
            Check.Code<ZarvoFileNotFoundException>(2, () => Crypto.DecryptFile(missing, output, key), "decrypt, missing source");

            // Not an encrypted file: 12 bytes is no length the format gives.
            var notSealed = Check.Code<ZarvoFileException>(2, () => Crypto.DecryptFile(plain, output, key), "not encrypted");
            Check.Equal(plain, notSealed.Path, "names the source");
            Check.True(notSealed.Message.Contains("not an encrypted file"), notSealed.Message);
            Check.True(!File.Exists(output), "a destination it created is removed");

            string nowhere = Path.Combine(folder, "no folder", "out");
            var unwritable = Check.Code<ZarvoFileException>(2, () => Crypto.EncryptFile(plain, nowhere, key), "no folder");
            Check.Equal(nowhere, unwritable.Path, "names the destination");

            // The same file under two names: refused, and left as it was.
            string link = Path.Combine(folder, "link");
            Env.Run("ln", "-s \"" + plain + "\" \"" + link + "\"");
            byte[] before = File.ReadAllBytes(plain);
            foreach (string other in new[] { plain, link })
            {
                var same = Check.Code<ZarvoFileException>(2, () => Crypto.EncryptFile(plain, other, key), "same file " + other);
                Check.Equal(other, same.Path, "names the destination");
                Check.Bytes(before, File.ReadAllBytes(plain), "the file keeps every byte");
            }

            // A key the library refuses: the destination it would create is not left behind.
            Check.Code<ZarvoArgumentException>(5, () => Crypto.EncryptFile(plain, output, "!!!!"), "bad key");
            Check.True(!File.Exists(output), "no empty destination after a bad key");
            Check.Throws<ArgumentNullException>(() => Crypto.EncryptFile(null, output, key), "null source");
            Check.Throws<ArgumentNullException>(() => Crypto.EncryptFile(plain, null, key), "null destination");
            Check.Throws<ArgumentNullException>(() => Crypto.EncryptFile(plain, output, null), "null key");
            Directory.Delete(folder, true);
        }
    }
}
