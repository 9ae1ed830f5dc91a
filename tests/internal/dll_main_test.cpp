// The loader entry of Zarvo.dll reports success for every reason.
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

TEST(DllMain, ReturnsTrueForEveryReason) {
  for (DWORD reason :
       {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
    EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE) << "reason " << reason;
}
#endif
