namespace Zarvo
{
    /// <summary>The digests of <see cref="Crypto.Hash(byte[], DigestAlgorithm)"/> and <see cref="Crypto.HashFile"/>.</summary>
    public enum DigestAlgorithm
    {
        /// <summary>SHA-1: a 20-byte digest, 28 characters of Base64.</summary>
        Sha1 = 0,

        /// <summary>MD5: a 16-byte digest, 24 characters of Base64.</summary>
        Md5 = 1,
    }
}
