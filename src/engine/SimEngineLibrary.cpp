// The simulated engine served from a shared library, found through a registration.
#include "engine/SimEngine.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return SimEngineGetClassObject(clsid, riid, ppv);
}
