using System;
using System.Runtime.CompilerServices;

namespace Zarvo
{
    public static partial class Crypto
    {
        private delegate void Sealing(byte[] text, uint textSize, byte[] key, int reserved, uint keyBits, out int error);

        private delegate void Opening(byte[] text, byte[] key, int reserved, out int error);

        /// <summary>A new RSA key pair with a modulus of exactly <paramref name="bits"/> bits and public exponent 65537.</summary>
        /// <remarks>2048 bits is the least to use, 3072 for long-lived keys; generation takes milliseconds to seconds.</remarks>
        /// <param name="bits">The modulus size, 512 to 16384 (2048 by default).</param>
        /// <returns>The two key texts.</returns>
        /// <exception cref="ZarvoCryptographicException"><paramref name="bits"/> is outside 512..16384, or generation failed (code 104).</exception>
        /// <exception cref="ZarvoException">The entropy source failed (code 105).</exception>
        [NullableContext(1)]
        public static KeyPair MakeKeys(int bits = 2048)
        {
            // Below 128 bits the export takes the size for a bad argument (3);
            // every size it cannot make a key of is the same error here.
            if (bits < 128) throw new ZarvoCryptographicException(ErrorCodes.KeyGeneration, null);
            // The public record is the modulus and the exponent; the private
            // record adds the private exponent and the five CRT numbers, about
            // four and a half moduli.  Both sizes leave a wide margin for the
            // record headers and are never below the export's minimum
            // (bits / 2 and bits).
            long k = (bits + 7L) / 8;
            uint publicSize = (uint)Math.Min(uint.MaxValue, Math.Max(bits / 2, Buffers.EncodedLength(k + 64) + 1));
            uint privateSize = (uint)Math.Min(uint.MaxValue, Math.Max(bits, Buffers.EncodedLength(5 * k + 128) + 1));
            var publicText = new byte[publicSize];
            var privateText = new byte[privateSize];
            try
            {
                int error;
                NativeMethods.Zarvo_MakeKeys(publicText, publicSize, privateText, privateSize, 0, (uint)bits, out error);
                Buffers.Check(error, "Zarvo_MakeKeys", nameof(bits));
                return new KeyPair(Buffers.Result(publicText), Buffers.Result(privateText));
            }
            finally
            {
                Buffers.Clear(privateText);
            }
        }

        /// <summary>RSA-OAEP (SHA-1, MGF1-SHA-1, empty label) encryption of <paramref name="data"/> with a public key text.</summary>
        /// <remarks>Each call gives a different ciphertext.</remarks>
        /// <param name="data">1 to k − 42 bytes, k the modulus size in bytes (214 for 2048 bits).</param>
        /// <param name="publicKey">A public key text from <see cref="MakeKeys"/>.</param>
        /// <returns>The ciphertext text.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoArgumentException"><paramref name="data"/> is empty, or the key text is not Base64 (code 5).</exception>
        /// <exception cref="ZarvoRecordException">The key text is not a valid key record (code 101).</exception>
        /// <exception cref="ZarvoCryptographicException">The data is too long for the key (code 102).</exception>
        [NullableContext(1)]
        public static string EncryptWithPublic(byte[] data, string publicKey)
        {
            if (data == null) throw new ArgumentNullException(nameof(data));
            if (publicKey == null) throw new ArgumentNullException(nameof(publicKey));
            if (data.Length == 0) throw new ZarvoArgumentException(ErrorCodes.Base64, null, nameof(data));
            return Seal(NativeMethods.Zarvo_EncryptWithPublic, "Zarvo_EncryptWithPublic", Encode(data), nameof(data),
                publicKey, nameof(publicKey));
        }

        /// <summary>The bytes that <see cref="EncryptWithPublic"/> encrypted, recovered with the private key text.</summary>
        /// <param name="ciphertext">The ciphertext text.</param>
        /// <param name="privateKey">The private key text of the pair.</param>
        /// <returns>The decrypted bytes.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoArgumentException">A text is not Base64 (code 5).</exception>
        /// <exception cref="ZarvoRecordException">The ciphertext or the key is not a valid record (code 101).</exception>
        /// <exception cref="ZarvoDecryptionException">The key does not open the ciphertext, or the ciphertext was changed (code 103).</exception>
        [NullableContext(1)]
        public static byte[] DecryptWithPrivate(string ciphertext, string privateKey)
        {
            byte[] text = Open(NativeMethods.Zarvo_DecryptWithPrivate, "Zarvo_DecryptWithPrivate", ciphertext,
                nameof(ciphertext), privateKey, nameof(privateKey));
            try
            {
                int length = Array.IndexOf(text, (byte)0);
                return Decode(text, length, nameof(ciphertext));
            }
            finally
            {
                Buffers.Clear(text);
            }
        }

        /// <summary>Signs a digest text, as <see cref="Hash(byte[], DigestAlgorithm)"/> gives it: raw RSA PKCS#1 v1.5 type 1 over its bytes.</summary>
        /// <remarks>No DigestInfo names the algorithm: the signature covers exactly the digest's bytes.</remarks>
        /// <param name="digest">A Base64 digest text (1 to k − 11 bytes).</param>
        /// <param name="privateKey">A private key text.</param>
        /// <param name="keyBits">The modulus size when known; 0 works it out from the key text.</param>
        /// <returns>The signature text.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoArgumentException">A text is not Base64 (code 5), or <paramref name="keyBits"/> is negative.</exception>
        /// <exception cref="ZarvoRecordException">The key text is not a valid private key record (code 101).</exception>
        /// <exception cref="ZarvoCryptographicException">The digest is too long for the key (code 102).</exception>
        [NullableContext(1)]
        public static string SignHash(string digest, string privateKey, int keyBits = 0)
        {
            if (digest == null) throw new ArgumentNullException(nameof(digest));
            if (privateKey == null) throw new ArgumentNullException(nameof(privateKey));
            byte[] text = Buffers.Text(digest, nameof(digest));
            Array.Resize(ref text, text.Length - 1); // the NUL: Seal adds its own
            return Seal(NativeMethods.Zarvo_EncryptHash, "Zarvo_EncryptHash", text, nameof(digest), privateKey,
                nameof(privateKey), keyBits);
        }

        /// <summary>Signs the bytes <paramref name="digest"/> themselves, as <see cref="SignHash(string, string, int)"/> signs their text.</summary>
        /// <param name="digest">1 to k − 11 bytes, usually a raw digest.</param>
        /// <param name="privateKey">A private key text.</param>
        /// <returns>The signature text.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoArgumentException"><paramref name="digest"/> is empty, or the key is not Base64 (code 5).</exception>
        /// <exception cref="ZarvoRecordException">The key text is not a valid private key record (code 101).</exception>
        /// <exception cref="ZarvoCryptographicException">The bytes are too long for the key (code 102).</exception>
        [NullableContext(1)]
        public static string SignHash(byte[] digest, string privateKey)
        {
            if (digest == null) throw new ArgumentNullException(nameof(digest));
            if (digest.Length == 0) throw new ZarvoArgumentException(ErrorCodes.Base64, null, nameof(digest));
            if (privateKey == null) throw new ArgumentNullException(nameof(privateKey));
            return Seal(NativeMethods.Zarvo_EncryptHash, "Zarvo_EncryptHash", Encode(digest), nameof(digest), privateKey,
                nameof(privateKey));
        }

        /// <summary>The text of the bytes that <paramref name="signature"/> signed, recovered with the public key text.</summary>
        /// <remarks>To verify, compare the result with the digest text of the data: they are equal exactly when the matching private key signed it.</remarks>
        /// <param name="signature">A signature text.</param>
        /// <param name="publicKey">The public key text of the signer.</param>
        /// <returns>The Base64 text of the signed bytes (for a signed digest, the digest text).</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ZarvoArgumentException">A text is not Base64 (code 5).</exception>
        /// <exception cref="ZarvoRecordException">The signature or the key is not a valid record (code 101).</exception>
        /// <exception cref="ZarvoDecryptionException">The padding does not check: another key, or a changed signature (code 103).</exception>
        [NullableContext(1)]
        public static string RecoverHash(string signature, string publicKey)
        {
            byte[] text = Open(NativeMethods.Zarvo_DecryptHash, "Zarvo_DecryptHash", signature, nameof(signature),
                publicKey, nameof(publicKey));
            return Buffers.Result(text);
        }

        /// <summary>
        /// Zarvo_EncryptWithPublic and Zarvo_EncryptHash work in place in a
        /// buffer that must hold the longest result: the key record begins
        /// with the modulus, so the bytes its text can decode to bound the
        /// modulus length k, and the result needs 4·⌈(k + 6)/3⌉ + 1 bytes.
        /// Without keyBits, 8 times that bound is what the export's check sees.
        /// The input text comes as ASCII without a NUL and is cleared here.
        /// </summary>
        private static string Seal(Sealing call, string function, byte[] input, string inputParameter, string key,
            string keyParameter, int keyBits = 0)
        {
            byte[] keyText = null, text = null;
            try
            {
                if (keyBits < 0) throw new ZarvoArgumentException(ErrorCodes.Argument, null, nameof(keyBits));
                keyText = Buffers.Text(key, keyParameter);
                long keyLength = keyText.Length - 1;
                long bound = Buffers.DecodedBound(keyLength);
                long bits = keyBits != 0 ? keyBits : Math.Min(uint.MaxValue, 8 * bound);
                long inputLength = input.Length;
                uint size = Buffers.Size(
                    Math.Max(inputLength + 1, Math.Max(bits / 8 + 6, Buffers.EncodedLength(bound + 6) + 1)),
                    keyParameter);
                text = new byte[size];
                Buffer.BlockCopy(input, 0, text, 0, input.Length);
                int error;
                call(text, size, keyText, 0, (uint)bits, out error);
                if (error != ErrorCodes.Ok)
                    Buffers.Check(error, function, Culprit(error, input, inputParameter, keyParameter));
                return Buffers.Result(text);
            }
            finally
            {
                Buffers.Clear(input);
                Buffers.Clear(keyText);
                Buffers.Clear(text);
            }
        }

        /// <summary>
        /// Zarvo_DecryptWithPrivate and Zarvo_DecryptHash work in place in
        /// the input text's own room, which always holds their result for a
        /// text the encrypting functions made.
        /// </summary>
        /// <returns>The buffer with the result text and its NUL; the caller clears it.</returns>
        private static byte[] Open(Opening call, string function, string input, string inputParameter, string key,
            string keyParameter)
        {
            if (input == null) throw new ArgumentNullException(inputParameter);
            if (key == null) throw new ArgumentNullException(keyParameter);
            byte[] keyText = Buffers.Text(key, keyParameter);
            byte[] text = null;
            try
            {
                text = Buffers.Text(input, inputParameter);
                int error;
                call(text, keyText, 0, out error);
                if (error != ErrorCodes.Ok)
                {
                    Buffers.Clear(text);
                    Buffers.Check(error, function, Culprit(error, Buffers.Text(input, inputParameter), inputParameter,
                        keyParameter));
                }
                return text;
            }
            finally
            {
                Buffers.Clear(keyText);
            }
        }

        /// <summary>
        /// The argument a code 5 is about: the text when it is not Base64,
        /// else the key.  Other codes concern the key or the call as a whole.
        /// The input text, as ASCII, is cleared here.
        /// </summary>
        private static string Culprit(int error, byte[] input, string inputParameter, string keyParameter)
        {
            try
            {
                if (error != ErrorCodes.Base64) return keyParameter;
                int length = Array.IndexOf(input, (byte)0);
                byte[] decoded = Decode(input, length < 0 ? input.Length : length, inputParameter);
                Buffers.Clear(decoded);
                return decoded.Length == 0 ? inputParameter : keyParameter;
            }
            catch (ZarvoArgumentException)
            {
                return inputParameter;
            }
            finally
            {
                Buffers.Clear(input);
            }
        }
    }
}
