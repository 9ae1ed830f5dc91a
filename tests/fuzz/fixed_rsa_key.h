// Written by make_corpus.py: the fixed 512-bit key of the RSA harnesses and
// their seeds.  Run the script again rather than editing this file.
#pragma once

namespace fuzz {
inline constexpr char kFixedPublicKey[] =
    "UAFAAAAAY20uxgu9w7rTsR7i7/r0cHgaTUOAyGWnwOF8BKx82ZwjJA9kFv5L7iZPhMWnadk5DmR3liCn4U9+rO/"
    "obhYK5wMAAAABAAE=";
inline constexpr char kFixedPrivateKey[] =
    "UwFAAAAAY20uxgu9w7rTsR7i7/r0cHgaTUOAyGWnwOF8BKx82ZwjJA9kFv5L7iZPhMWnadk5DmR3liCn4U9+rO/"
    "obhYK5wMAAAABAAFAAAAAUQ/"
    "d9Q7c+vPdoo14QEXbuFhhbXYoxML5D4YOlyVXDmQeFNX0+"
    "OcYx8JOTmd9JCbk77CYLDEOsV8aPOnD42dCciAAAABZgdaUR/"
    "7EkhZuK9RACY9zZDVbJa3pEKf+ZMBNtgOA9yAAAAAb8douIeJ5pivQ5oSpXtPpIZ7hjMoEH+"
    "wFSP7ReFr57iAAAADZCCvsGzWTblFvPp+T+1dYZ/ODHaajVfyBkqGq1WwkpSAAAACvBcGEP3GpGW99/"
    "6AyYJltChtywWE71N2bckubBZ8oJyAAAADq/EP238KdKCb1+AIfyEDfn1PyP6BPUfZ/to2nD+/8Rw==";
}  // namespace fuzz
