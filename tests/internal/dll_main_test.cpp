// The loader entry of Zarvo.dll: TRUE for every reason; a thread's detach
// and the DLL's detach give back the per-thread random generators, after
// which drawing still works (here the library stays loaded, as it does in
// a test program that links it statically).
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "cryptolib/tyarrow.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

namespace {

std::vector<uint8_t> draw() {
  std::vector<uint8_t> out(32);
  TYarrow::SacarBytes(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

}  // namespace

TEST(DllMain, ReturnsTrueForEveryReason) {
  for (DWORD reason :
       {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
    EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE) << "reason " << reason;
}

TEST(DllMain, DrawingGoesOnAfterEveryDetach) {
  const auto before = draw();
  // A thread's detach on the thread itself: later draws use the shared
  // generator.
  std::vector<uint8_t> a, b;
  std::thread t([&] {
    a = draw();
    EXPECT_EQ(DllMain(nullptr, DLL_THREAD_DETACH, nullptr), TRUE);
    b = draw();
  });
  t.join();
  EXPECT_NE(a, b);
  // The DLL's detach frees every thread's generator; the next draw keys a
  // new one.
  EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr), TRUE);
  const auto after = draw();
  EXPECT_NE(before, after);
  EXPECT_NE(after, draw());
  // The collector still starts and stops in step.
  TYarrow::LanzarRecolectorEntropia();
  TYarrow::DetenerRecolectorEntropia();
  EXPECT_EQ(TYarrow::UsuariosRecolector(), 0u);
}
#endif
