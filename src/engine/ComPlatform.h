#pragma once
// What engine creation needs from the platform: loading an engine library by path, the system's
// own class registrations (real COM on Windows; none elsewhere) and its texts for status codes.
#include "engine/ComTypes.h"

#include <string>

// Loads library and finds its DllGetClassObject; on failure sets errorText to the loader's text.
HRESULT LoadEngineLibrary(const std::string& library, TDllGetClassObject& entry, std::string& errorText);

// Creates an object of a class the system has registered; REGDB_E_CLASSNOTREG when it has none.
HRESULT CreateRegisteredInstance(REFCLSID clsid, REFIID riid, void** ppv);

// The ThreadingModel the system's registration of an in-process server declares; empty when the
// system has no registration or the registration declares none.
std::string SystemThreadingModel(REFCLSID clsid);

// The system's own text for a status code, without the line break; empty when it has none.
std::string SystemErrorText(HRESULT code);

// The description of the failure that the last call on source reported, or null. On Windows the
// engine leaves an error object for the thread (SetErrorInfo); the stand-in asks the object.
IErrorInfo* TakeErrorInfo(IUnknown* source);
