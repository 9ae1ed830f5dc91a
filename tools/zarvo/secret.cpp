/*
 * Zeroes memory through explicit_bzero, which compilers do not optimise away.
 */
#include "secret.h"

#include <string.h>

namespace zarvo_cli {

void wipe(void* data, std::size_t size) noexcept {
  if (data != nullptr && size > 0) explicit_bzero(data, size);
}

}  // namespace zarvo_cli
