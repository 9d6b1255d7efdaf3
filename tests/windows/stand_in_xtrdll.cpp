// A stand-in for "XTRDLL.DLL": of another version, or without XtrDllExec.
#include <cstdint>

extern "C" __declspec(dllexport) int32_t GetXtrDllVersion() { return STAND_IN_VERSION; }

#ifndef STAND_IN_NO_EXEC
// Extracts nothing; its answer shows that it was called.
extern "C" __declspec(dllexport) int32_t XtrDllExec(void*) { return 7; }
#endif
