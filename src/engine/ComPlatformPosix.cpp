/*
 * Loads engine libraries with dlopen, and reports that there is no system class registration,
 * threading model or status text here, so that callers turn to their own fallbacks.
 */
#include "engine/ComPlatform.h"

#include <dlfcn.h>

HRESULT LoadEngineLibrary(const std::string& library, TDllGetClassObject& entry, std::string& errorText)
{
    // RTLD_NOW makes an unresolved symbol fail here, with the loader's text, rather than in a
    // later call into the engine.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        errorText = why ? why : "The specified module could not be found.";
        return CO_E_DLLNOTFOUND;
    }
    entry = reinterpret_cast<TDllGetClassObject>(dlsym(handle, "DllGetClassObject"));
    if (!entry) {
        dlclose(handle);
        errorText = library + ": no DllGetClassObject";
        return CO_E_ERRORINDLL;
    }
    // The handle stays open, because entry points into the library.
    return S_OK;
}

HRESULT CreateRegisteredInstance(REFCLSID, REFIID, void** ppv)
{
    *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}

std::string SystemThreadingModel(REFCLSID)
{
    return {};
}

std::string SystemErrorText(HRESULT)
{
    return {};
}

// The caller owns the returned reference and must release it.
IErrorInfo* TakeErrorInfo(IUnknown* source)
{
    IErrorInfo* info = nullptr;
    if (source && SUCCEEDED(source->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))))
        return info;
    return nullptr;
}
