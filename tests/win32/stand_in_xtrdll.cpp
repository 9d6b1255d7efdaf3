// A stand-in for "XTRDLL.DLL": of another version, or without an entry point.
// Each tells the error mode its loading thread had.
#include <windows.h>

#include <cstdint>

namespace {
DWORD g_errorModeAtLoad = 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_errorModeAtLoad = GetThreadErrorMode();
  return TRUE;
}

extern "C" __declspec(dllexport) uint32_t ErrorModeAtLoad() { return g_errorModeAtLoad; }

#ifndef STAND_IN_NO_VERSION
extern "C" __declspec(dllexport) int32_t GetXtrDllVersion() {
#ifdef STAND_IN_169
  return 169;
#else
  return 170;
#endif
}
#endif

#ifndef STAND_IN_NO_EXEC
// Extracts nothing; its answer shows that it was called.
extern "C" __declspec(dllexport) int32_t XtrDllExec(void*) { return 7; }
#endif
