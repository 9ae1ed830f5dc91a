// Zarvo_GetRandomBlock: fills a caller's buffer with random bytes.
#include "cryptolib/tyarrow.h"
#include "frame/boundary.h"
#include "frame/collector_session.h"
#include "zarvo.h"

extern "C" void ZARVO_CALL Zarvo_GetRandomBlock(unsigned char* buffer, uint32_t length,
                                                int* error) {
  zarvo::run_export(
      error, [&] { return buffer != nullptr && length != 0; },
      [&](zarvo::CallStatus&) {
        // Declared first so that on a failure it stops after the generator
        // is gone; on success it stops before.
        zarvo::CollectorSession collector;
        collector.start();
        TYarrow generator;
        generator.ObtenerBloque(buffer, length);
        collector.stop();
      });
}
