// What the processor offers beyond the baseline the library is built for
// (x86-64, or i686 with SSE2), read with CPUID.  Code paths that use
// an extension are chosen with these at run time; other processors (and
// other architectures, where every answer is false) take the portable path.
#pragma once

namespace zarvo::cpu {

// BMI1 (BEXTR, ANDN).
bool has_bmi1() noexcept;

}  // namespace zarvo::cpu
