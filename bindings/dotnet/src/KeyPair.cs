using System;
using System.Runtime.CompilerServices;

namespace Zarvo
{
    /// <summary>An RSA key pair as the library's two Base64 key texts.</summary>
    /// <remarks>Whoever has <see cref="PrivateKey"/> can decrypt and sign: keep it secret.</remarks>
    [NullableContext(1)]
    public sealed class KeyPair
    {
        /// <summary>A pair of key texts.</summary>
        /// <param name="publicKey">The public key text (the modulus and the exponent).</param>
        /// <param name="privateKey">The private key text.</param>
        /// <exception cref="ArgumentNullException">A key text is null.</exception>
        public KeyPair(string publicKey, string privateKey)
        {
            PublicKey = publicKey ?? throw new ArgumentNullException(nameof(publicKey));
            PrivateKey = privateKey ?? throw new ArgumentNullException(nameof(privateKey));
        }

        /// <summary>The public key text, for <see cref="Crypto.EncryptWithPublic"/> and <see cref="Crypto.RecoverHash"/>.</summary>
        public string PublicKey { get; }

        /// <summary>The private key text, for <see cref="Crypto.DecryptWithPrivate"/> and <see cref="Crypto.SignHash(string, string, int)"/>.</summary>
        public string PrivateKey { get; }
    }
}
