#pragma once
// The simulated coil-rating engine as a COM object: built into the program, and also served by
// the shared library koru_sim_engine through its DllGetClassObject.
#include "engine/Koru_TLB.h"

HRESULT SimEngineGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// The simulated engine's class identifier as a GUID.
const CLSID& SimEngineClassId();

// Whether any object of the engine lives or a client holds the server locked.
bool SimEngineInUse();

// Makes the built-in engine known to engine creation, for its class identifier, declaring the
// ThreadingModel "Both": objects share nothing but atomic counts, so each thread may have its own.
// Called once at start-up by the programs, the tests and the benchmarks.
void RegisterSimEngine();
