/* The public header compiles as plain C and the exports link from C. */
#include <string.h>

#include "zarvo.h"

int zarvo_c_caller_base64_roundtrip(void);

int zarvo_c_caller_base64_roundtrip(void) {
  const unsigned char data[] = {'z', 'a', 'r', 'v', 'o'};
  char text[9];
  unsigned char back[8];
  uint32_t back_length = 0;
  int error = 0;
  uint32_t n = CodificarBuffer(data, sizeof data, text, &error);
  if (error != ZARVO_OK || n != 8) return 0;
  text[n] = '\0';
  if (strcmp(text, "emFydm8=") != 0) return 0;
  if (!DecodificarBuffer(text, n, back, &back_length, &error)) return 0;
  if (back_length != sizeof data || memcmp(back, data, sizeof data) != 0) return 0;
  return Zarvo_GetVersion() == 65537;
}
