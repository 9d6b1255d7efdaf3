// A real DLL for the module loader's tests.
extern "C" __declspec(dllexport) int MorvTestAnswer() { return 42; }
