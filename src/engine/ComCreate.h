#pragma once
// Finding an engine by class identifier, as the COM runtime does for an in-process server: the
// built-in simulated engine, or a shared library registered for the class identifier, whose
// exported DllGetClassObject hands out a class factory.
#include "engine/ComTypes.h"

#include <functional>
#include <string>
#include <string_view>

// Returns the shared library registered for a class identifier ("{...}"), or empty.
using TEngineLookup = std::function<std::string(const std::string& clsid)>;
void SetEngineLookup(TEngineLookup lookup);

// A registration for this process only, consulted before the lookup (koru-sweep --engine).
void RegisterEngineLibrary(const std::string& clsid, const std::string& library);
void ClearEngineLibraries();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", braces optional, hex digits of either case.
bool ParseGuid(std::string_view text, GUID& guid);
std::string GuidToString(const GUID& guid);

// Creates an object of the class and queries it for riid. On failure returns the status and
// sets errorText to the system's text for it (the loader's own text for a library that cannot
// be loaded).
HRESULT KoruCreateInstance(const std::string& clsid, REFIID riid, void** ppv, std::string& errorText);

// Entry point that an engine library exports, with C linkage.
using TDllGetClassObject = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
