using System;
using System.IO;
using System.Linq;
using System.Security.Cryptography;
using System.Text;

namespace Zarvo.Tests
{
    /// <summary>RSA keys, OAEP and signatures, and their interop with the zarvo tool.</summary>
    public static class RsaTests
    {
        private static readonly Lazy<KeyPair> Pair1024 = new Lazy<KeyPair>(() => Crypto.MakeKeys(1024));
        private static readonly Lazy<KeyPair> Other1024 = new Lazy<KeyPair>(() => Crypto.MakeKeys(1024));

        [Case]
        public static void OaepRoundTripsUpToTheLimit()
        {
            KeyPair pair = Pair1024.Value;
            // k − 42 bytes fit a 1024-bit key (k = 128): 86.
            foreach (int n in new[] { 1, 2, 16, 85, 86 })
            {
                byte[] data = Crypto.RandomBytes(n);
                string ciphertext = Crypto.EncryptWithPublic(data, pair.PublicKey);
                Check.True(ciphertext != Crypto.EncryptWithPublic(data, pair.PublicKey), "each ciphertext differs");
                Check.Bytes(data, Crypto.DecryptWithPrivate(ciphertext, pair.PrivateKey), "length " + n);
            }
            Check.Code<ZarvoCryptographicException>(102,
                () => Crypto.EncryptWithPublic(new byte[87], pair.PublicKey), "k − 41 bytes");
            Check.Code<ZarvoArgumentException>(5, () => Crypto.EncryptWithPublic(new byte[0], pair.PublicKey), "no bytes");
        }

        [Case]
        public static void SignaturesRecoverTheDigest()
        {
            KeyPair pair = Pair1024.Value;
            byte[] document = Encoding.ASCII.GetBytes("document");
            foreach (DigestAlgorithm algorithm in new[] { DigestAlgorithm.Sha1, DigestAlgorithm.Md5 })
            {
                string digest = Crypto.Hash(document, algorithm);
                string signature = Crypto.SignHash(digest, pair.PrivateKey);
                Check.Equal(digest, Crypto.RecoverHash(signature, pair.PublicKey), algorithm.ToString());
                Check.Equal(signature, Crypto.SignHash(digest, pair.PrivateKey, 1024), "keyBits given");
                Check.Equal(signature, Crypto.SignHash(Crypto.FromBase64(digest), pair.PrivateKey), "raw bytes");
            }
            // k − 11 bytes is the most a type-1 block carries.
            Check.Equal(117, Crypto.FromBase64(Crypto.RecoverHash(Crypto.SignHash(new byte[117], pair.PrivateKey),
                pair.PublicKey)).Length, "k − 11 bytes");
            Check.Code<ZarvoCryptographicException>(102, () => Crypto.SignHash(new byte[118], pair.PrivateKey), "k − 10");
        }

        [Case]
        public static void KeyTextsHaveTheRecordSizes()
        {
            // Every size the export accepts, the binding sizes its buffers for.
            foreach (int bits in new[] { 512, 513, 1000, 2048 })
            {
                KeyPair pair = Crypto.MakeKeys(bits);
                byte[] publicRecord = Crypto.FromBase64(pair.PublicKey);
                Check.True(publicRecord.Length > bits / 8, bits + " bits: the public record holds the modulus");
                Check.True(Crypto.FromBase64(pair.PrivateKey).Length > 4 * (bits / 8), bits + " bits: private record");
                byte[] data = { 42 };
                Check.Bytes(data, Crypto.DecryptWithPrivate(Crypto.EncryptWithPublic(data, pair.PublicKey), pair.PrivateKey),
                    bits + " bits");
            }
        }

        [Case]
        public static void KeyErrors()
        {
            KeyPair pair = Pair1024.Value, other = Other1024.Value;
            string ciphertext = Crypto.EncryptWithPublic(new byte[] { 1, 2, 3 }, pair.PublicKey);
            string signature = Crypto.SignHash(Crypto.Hash(new byte[0]), pair.PrivateKey);

            var wrong = Check.Code<ZarvoDecryptionException>(103,
                () => Crypto.DecryptWithPrivate(ciphertext, other.PrivateKey), "another private key");
            Check.True(wrong is CryptographicException, "a failed decryption is a CryptographicException");
            Check.Code<ZarvoDecryptionException>(103, () => Crypto.RecoverHash(signature, other.PublicKey), "another public key");

            // A key text that decodes, but to no record; a record cut short.
            string noRecord = Convert.ToBase64String(Encoding.ASCII.GetBytes("no record here"));
            string cut = Convert.ToBase64String(Crypto.FromBase64(pair.PublicKey).Take(40).ToArray());
            foreach (string key in new[] { noRecord, cut })
            {
                var e = Check.Code<ZarvoRecordException>(101, () => Crypto.EncryptWithPublic(new byte[] { 1 }, key), "public " + key);
                Check.True(e is CryptographicException, "a bad record is a CryptographicException");
                Check.Code<ZarvoRecordException>(101, () => Crypto.RecoverHash(signature, key), "recover with " + key);
            }
            Check.Code<ZarvoRecordException>(101, () => Crypto.SignHash(Crypto.Hash(new byte[0]), pair.PublicKey),
                "a public key is no private key");
            Check.Code<ZarvoRecordException>(101, () => Crypto.DecryptWithPrivate(noRecord, pair.PrivateKey),
                "a ciphertext that is no record");

            // Code 5 names the text that is not Base64.
            var cases = new[]
            {
                new { Call = (Action)(() => Crypto.EncryptWithPublic(new byte[] { 1 }, "!!!!")), Name = "publicKey" },
                new { Call = (Action)(() => Crypto.DecryptWithPrivate("!!!!", pair.PrivateKey)), Name = "ciphertext" },
                new { Call = (Action)(() => Crypto.DecryptWithPrivate(ciphertext, "!!!!")), Name = "privateKey" },
                new { Call = (Action)(() => Crypto.SignHash("!!!!", pair.PrivateKey)), Name = "digest" },
                new { Call = (Action)(() => Crypto.SignHash("AAAA", "")), Name = "privateKey" },
                new { Call = (Action)(() => Crypto.RecoverHash("!!!!", pair.PublicKey)), Name = "signature" },
                new { Call = (Action)(() => Crypto.RecoverHash(signature, "")), Name = "publicKey" },
            };
            foreach (var c in cases)
                Check.Equal(c.Name, Check.Code<ZarvoArgumentException>(5, c.Call, c.Name).ParamName, "named");
            Check.Code<ZarvoArgumentException>(3, () => Crypto.SignHash("AAAA", pair.PrivateKey, -1), "negative keyBits");
            Check.Throws<ArgumentNullException>(() => Crypto.EncryptWithPublic(null, pair.PublicKey), "null data");
            Check.Throws<ArgumentNullException>(() => Crypto.DecryptWithPrivate(ciphertext, null), "null key");
            Check.Throws<ArgumentNullException>(() => Crypto.RecoverHash(null, pair.PublicKey), "null signature");
            Check.Throws<ArgumentNullException>(() => Crypto.SignHash((string)null, pair.PrivateKey), "null digest");
        }

        [Case]
        public static void KeyGenerationErrors()
        {
            foreach (int bits in new[] { -1, 0, 127, 128, 511, 16385 })
            {
                var e = Check.Code<ZarvoCryptographicException>(104, () => Crypto.MakeKeys(bits), bits + " bits");
                Check.True(e is CryptographicException, "a CryptographicException");
            }
        }

        [Case]
        public static void KeysInteroperateWithTheTool()
        {
            string folder = Env.Folder();
            string document = Path.Combine(folder, "report.pdf");
            File.WriteAllBytes(document, Crypto.RandomBytes(5000));

            // A pair the tool made signs here; the tool checks the signature.
            string alice = Path.Combine(folder, "alice");
            Env.Run(Env.Tool, "keygen -b 1024 \"" + alice + "\"");
            string signature = Crypto.SignHash(Crypto.HashFile(document), File.ReadAllText(alice).Trim());
            string output = Env.Run(Env.Tool, "recover -p \"" + alice + ".pub\" -c \"" + document + "\"", signature + "\n");
            Check.True(output.Contains("OK"), "zarvo recover: " + output);

            // A pair made here opens what the tool sealed to it, and recovers
            // what the tool signed.
            KeyPair pair = Pair1024.Value;
            string bob = Path.Combine(folder, "bob"), bobPublic = bob + ".pub";
            File.WriteAllText(bobPublic, pair.PublicKey + "\n");
            File.WriteAllText(bob, pair.PrivateKey + "\n");
            string sealedText = Env.Run(Env.Tool, "seal -p \"" + bobPublic + "\"", "session key");
            Check.Equal("session key", Encoding.ASCII.GetString(Crypto.DecryptWithPrivate(sealedText, pair.PrivateKey)),
                "zarvo seal, then DecryptWithPrivate");
            Env.Run("chmod", "600 \"" + bob + "\"");
            string toolSignature = Env.Run(Env.Tool, "sign -s \"" + bob + "\" \"" + document + "\"");
            Check.Equal(Crypto.HashFile(document), Crypto.RecoverHash(toolSignature, pair.PublicKey),
                "zarvo sign, then RecoverHash");
            Directory.Delete(folder, true);
        }
    }
}
