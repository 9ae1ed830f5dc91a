// Encrypts a file under a new key, decrypts it again, and signs it.
//
//   mcs -r:Zarvo.Net.dll -r:Facades/netstandard.dll EncryptFile.cs
//   mono EncryptFile.exe report.pdf
using System;
using System.IO;
using Zarvo;

static class EncryptFile
{
    static int Main(string[] args)
    {
        if (args.Length != 1)
        {
            Console.Error.WriteLine("usage: EncryptFile FILE");
            return 2;
        }
        string path = args[0];
        try
        {
            string key = Crypto.RandomKey(256);
            Crypto.EncryptFile(path, path + ".zarvo", key);
            Crypto.DecryptFile(path + ".zarvo", path + ".copy", key);
            bool same = Crypto.HashFile(path) == Crypto.HashFile(path + ".copy");
            Console.WriteLine("{0}: encrypted to {0}.zarvo, decrypted {1}", path, same ? "intact" : "CHANGED");

            KeyPair pair = Crypto.MakeKeys(2048);
            string signature = Crypto.SignHash(Crypto.HashFile(path), pair.PrivateKey);
            bool valid = Crypto.RecoverHash(signature, pair.PublicKey) == Crypto.HashFile(path);
            Console.WriteLine("signature {0}", valid ? "valid" : "INVALID");
            return same && valid ? 0 : 1;
        }
        catch (FileNotFoundException e)
        {
            Console.Error.WriteLine("no such file: " + e.FileName);
            return 1;
        }
        catch (Exception e) when (e is IZarvoException z)
        {
            Console.Error.WriteLine("error {0}: {1}", z.Code, e.Message);
            return 1;
        }
    }
}
