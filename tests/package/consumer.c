/* Calls a few exports of an installed Zarvo and prints what they return. */
#include <stdio.h>
#include <string.h>

#include <zarvo.h>

int main(void) {
  int error = ZARVO_OK;
  char text[64];
  uint32_t n = CodificarBuffer((const unsigned char*)"abc", 3, text, &error);
  text[n] = '\0';
  printf("version %08x\nbase64 %s\n", (unsigned)Zarvo_GetVersion(), text);

  Zarvo_GetHash((const unsigned char*)"abc", 3, ZARVO_HASH_SHA1, text, sizeof text, &error);
  printf("sha1 %s (code %d)\n", error == ZARVO_OK ? text : "-", error);
  return error == ZARVO_OK ? 0 : 1;
}
