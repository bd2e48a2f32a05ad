/*
 * Creates COM objects from a class identifier given as text and reports whether an engine's
 * threading model permits use from several threads. A library registered here is preferred, then
 * one named by the lookup callback, then the system's registration, and last a built-in engine.
 * All of this lives in one process-wide registry behind a single mutex, consulted afresh on each
 * call, so registrations must be made before the creation that needs them. Entry points of loaded
 * libraries are cached by path and reused.
 */
#include "engine/ComCreate.h"

#include "engine/ComPlatform.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace {

// Entry has the signature of a library's DllGetClassObject, so CreateThroughEntry serves built-in
// engines and loaded libraries alike.
struct TBuiltIn {
    TDllGetClassObject Entry;
    std::string ThreadingModel;
};

// Lock guards all the other members. It is not recursive: code holding it must not call a function
// here that takes it again.
struct TRegistry {
    std::mutex Lock;
    TEngineLookup Lookup;
    std::map<std::string, TEngineRegistration> Libraries; // by upper-case class identifier
    std::map<std::string, TBuiltIn> BuiltIn;               // by upper-case class identifier
    std::map<std::string, TDllGetClassObject> Loaded;      // by library path; kept loaded for the process
};

// Built on first use, which lets static initialisers in other source files register engines
// safely.
TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

std::string Upper(std::string text)
{
    // The cast matters: toupper is undefined for a negative char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// An empty Library in the result means that no library is known. An explicit entry wins over the
// callback, even when its own library is empty.
TEngineRegistration RegisteredLibrary(const std::string& clsid)
{
    auto& reg = Registry();
    TEngineLookup lookup;
    {
        std::lock_guard guard(reg.Lock);
        if (auto it = reg.Libraries.find(Upper(clsid)); it != reg.Libraries.end())
            return it->second;
        // The callback is copied and run after the lock is released, so it may itself register
        // engines without deadlock. It receives the identifier as the caller spelled it, not
        // upper-cased.
        lookup = reg.Lookup;
    }
    return lookup ? lookup(clsid) : TEngineRegistration{};
}

// Copies the entry out under the lock; builtIn is left untouched when the result is false.
bool FindBuiltIn(const std::string& clsid, TBuiltIn& builtIn)
{
    std::lock_guard guard(Registry().Lock);
    const auto it = Registry().BuiltIn.find(Upper(clsid));
    if (it == Registry().BuiltIn.end())
        return false;
    builtIn = it->second;
    return true;
}

// Asks a server's entry point for its class factory and the factory for an object. A server
// that reports success but hands out nothing gets a reason of its own, since no code says it.
HRESULT CreateThroughEntry(TDllGetClassObject entry, REFCLSID classId, REFIID riid, void** ppv, const std::string& server,
                           std::string& errorText)
{
    IClassFactory* factory = nullptr;
    HRESULT hr = entry(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    if (!factory) {
        errorText = server + ": DllGetClassObject reported success but gave no class factory";
        return E_POINTER;
    }
    hr = factory->CreateInstance(nullptr, riid, ppv);
    // The factory is released whether or not creation succeeded; a created object holds its own
    // reference.
    factory->Release();
    if (SUCCEEDED(hr) && !*ppv) {
        errorText = server + ": the class factory reported success but gave no object";
        return E_POINTER;
    }
    return hr;
}

} // namespace

void SetEngineLookup(TEngineLookup lookup)
{
    std::lock_guard guard(Registry().Lock);
    Registry().Lookup = std::move(lookup);
}

// Registering the same identifier again, in whatever letter case, replaces the earlier entry.
void RegisterEngineLibrary(const std::string& clsid, const std::string& library, const std::string& threadingModel)
{
    std::lock_guard guard(Registry().Lock);
    Registry().Libraries[Upper(clsid)] = {library, threadingModel};
}

// The lookup callback, the built-in engines and libraries already loaded stay as they are.
void ClearEngineLibraries()
{
    std::lock_guard guard(Registry().Lock);
    Registry().Libraries.clear();
}

void RegisterBuiltInEngine(const std::string& clsid, TDllGetClassObject getClassObject, const std::string& threadingModel)
{
    std::lock_guard guard(Registry().Lock);
    Registry().BuiltIn[Upper(clsid)] = {getClassObject, threadingModel};
}

// Searches in the order KoruCreateInstance uses; keep the two in step, or the model may describe a
// different server from the one created.
std::string EngineThreadingModel(const std::string& clsid)
{
    GUID classId{};
    if (!ParseGuid(clsid, classId))
        return {};
    if (const TEngineRegistration registration = RegisteredLibrary(clsid); !registration.Library.empty())
        return registration.ThreadingModel;
    if (std::string model = SystemThreadingModel(classId); !model.empty())
        return model;
    TBuiltIn builtIn{};
    return FindBuiltIn(clsid, builtIn) ? builtIn.ThreadingModel : std::string();
}

// Matches without regard to case, so "both" gives "Both"; an empty or unknown model gives an empty
// string.
std::string CanonicalThreadingModel(std::string_view model)
{
    for (const char* known : {"Apartment", "Free", "Both", "Neutral"})
        if (Upper(std::string(model)) == Upper(known))
            return known;
    return {};
}

// "Apartment", empty and unrecognised models all give false.
bool ThreadingModelAllowsThreads(std::string_view threadingModel)
{
    const std::string model = CanonicalThreadingModel(threadingModel);
    return model == "Free" || model == "Both" || model == "Neutral";
}

bool EngineAllowsThreads(const std::string& clsid)
{
    return ThreadingModelAllowsThreads(EngineThreadingModel(clsid));
}

// ppv must not be null. On failure the reason is left in errorText.
HRESULT KoruCreateInstance(const std::string& clsid, REFIID riid, void** ppv, std::string& errorText)
{
    *ppv = nullptr;
    errorText.clear();
    GUID classId{};
    if (!ParseGuid(clsid, classId)) {
        errorText = SysErrorMessage(CO_E_CLASSSTRING);
        return CO_E_CLASSSTRING;
    }

    HRESULT hr = REGDB_E_CLASSNOTREG;
    const std::string library = RegisteredLibrary(clsid).Library;
    if (!library.empty()) {
        TDllGetClassObject entry = nullptr;
        {
            // The lock is held through loading so that two threads cannot load the same library at
            // once, and is released before any object is created.
            std::lock_guard guard(Registry().Lock);
            auto& loaded = Registry().Loaded;
            if (auto it = loaded.find(library); it != loaded.end()) {
                entry = it->second;
            } else {
                hr = LoadEngineLibrary(library, entry, errorText);
                if (FAILED(hr)) {
                    if (errorText.empty())
                        errorText = library + ": " + SysErrorMessage(hr);
                    return hr;
                }
                // Only successes are cached, so a failed load is tried again on the next call.
                loaded.emplace(library, entry);
            }
        }
        hr = CreateThroughEntry(entry, classId, riid, ppv, library, errorText);
    } else {
        hr = CreateRegisteredInstance(classId, riid, ppv);
        if (SUCCEEDED(hr) && !*ppv)
            hr = E_POINTER;
        // A built-in engine serves its class even where nobody registered it.
        TBuiltIn builtIn{};
        // Other failures, including the E_POINTER set above, are reported rather than hidden by
        // falling back to the built-in engine.
        if (hr == REGDB_E_CLASSNOTREG && FindBuiltIn(clsid, builtIn))
            hr = CreateThroughEntry(builtIn.Entry, classId, riid, ppv, "The built-in engine", errorText);
    }
    // A more specific reason set earlier is kept.
    if (FAILED(hr) && errorText.empty())
        errorText = SysErrorMessage(hr);
    return hr;
}
