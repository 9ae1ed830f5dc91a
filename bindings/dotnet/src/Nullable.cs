namespace System.Runtime.CompilerServices
{
    // The nullable annotations a C# 8 compiler reads from an assembly's
    // metadata.  A compiler that supports them embeds these two attributes
    // itself; this assembly is built by one that does not, so it declares
    // them and applies them by hand: NullableContext(1) on every public type
    // makes each reference type in its signatures non-null, and Nullable(2)
    // marks the few that may be null.  A consumer matches them by name.

    /// <summary>Nullability of a type reference: 0 oblivious, 1 not null, 2 nullable.</summary>
    [AttributeUsage(AttributeTargets.Class | AttributeTargets.Event | AttributeTargets.Field |
        AttributeTargets.GenericParameter | AttributeTargets.Parameter | AttributeTargets.Property |
        AttributeTargets.ReturnValue, AllowMultiple = false, Inherited = false)]
    internal sealed class NullableAttribute : Attribute
    {
        public readonly byte[] NullableFlags;

        public NullableAttribute(byte flag) { NullableFlags = new[] { flag }; }

        public NullableAttribute(byte[] flags) { NullableFlags = flags; }
    }

    /// <summary>The nullability of every reference type within a type or member that carries no <see cref="NullableAttribute"/>.</summary>
    [AttributeUsage(AttributeTargets.Class | AttributeTargets.Delegate | AttributeTargets.Interface |
        AttributeTargets.Method | AttributeTargets.Struct, AllowMultiple = false, Inherited = false)]
    internal sealed class NullableContextAttribute : Attribute
    {
        public readonly byte Flag;

        public NullableContextAttribute(byte flag) { Flag = flag; }
    }
}
