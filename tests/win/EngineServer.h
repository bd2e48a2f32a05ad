#pragma once
// The simulated engine's COM server DLL, registered for the length of a test as regsvr32 would
// register it, and its path.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

inline std::string EngineDllPath()
{
    return KORU_BIN_DIR "/koru_sim_engine.dll";
}

// Calls one of the DLL's registration entries, and unloads it again so that a test can see the
// COM runtime load it.
inline HRESULT CallServerEntry(const char* name)
{
    HMODULE dll = LoadLibraryA(EngineDllPath().c_str());
    if (!dll)
        return HRESULT_FROM_WIN32(GetLastError());
    using TEntry = HRESULT(__stdcall*)();
    auto entry = reinterpret_cast<TEntry>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    const HRESULT hr = entry ? entry() : E_NOTIMPL;
    FreeLibrary(dll);
    return hr;
}

class TRegisteredEngine {
public:
    TRegisteredEngine() { EXPECT_EQ(CallServerEntry("DllRegisterServer"), S_OK); }
    ~TRegisteredEngine() { EXPECT_EQ(CallServerEntry("DllUnregisterServer"), S_OK); }
    TRegisteredEngine(const TRegisteredEngine&) = delete;
    TRegisteredEngine& operator=(const TRegisteredEngine&) = delete;
};

inline bool EngineDllLoaded()
{
    return GetModuleHandleW(L"koru_sim_engine.dll") != nullptr;
}
