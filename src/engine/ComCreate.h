#pragma once
// Finding an engine by class identifier, as the COM runtime does for an in-process server: a
// shared library registered for the class identifier, whose exported DllGetClassObject hands out
// a class factory; the system's own registrations (Windows); or an engine built into the program,
// which its start-up registers. Each registration may declare a ThreadingModel as COM's do.
#include "engine/ComText.h"
#include "engine/ComTypes.h"

#include <functional>
#include <string>
#include <string_view>

// What a registration gives: the shared library and its declared ThreadingModel ("Apartment",
// "Free", "Both", "Neutral"; empty when it declares none).
struct TEngineRegistration {
    std::string Library;
    std::string ThreadingModel;
};

// Returns the registration for a class identifier ("{...}"); an empty Library when none.
using TEngineLookup = std::function<TEngineRegistration(const std::string& clsid)>;
void SetEngineLookup(TEngineLookup lookup);

// A registration for this process only, consulted before the lookup (koru-sweep --engine).
void RegisterEngineLibrary(const std::string& clsid, const std::string& library, const std::string& threadingModel = {});
void ClearEngineLibraries();

// An engine served from inside the program, used when nothing else serves its class. The
// program's start-up registers its built-in engine, so that this layer needs to know none.
void RegisterBuiltInEngine(const std::string& clsid, TDllGetClassObject getClassObject,
                           const std::string& threadingModel);

// The ThreadingModel declared for the engine that KoruCreateInstance would create for clsid,
// looked up in the same order; empty when none is declared or nothing serves the class.
std::string EngineThreadingModel(const std::string& clsid);
// A threading model in its registry spelling ("Apartment", "Free", "Both", "Neutral"), matched
// without regard to case; empty when it is none of the four.
std::string CanonicalThreadingModel(std::string_view model);
// Whether a ThreadingModel lets objects be created and called on several threads: "Free",
// "Both" and "Neutral" (any case) do; "Apartment" and none do not.
bool ThreadingModelAllowsThreads(std::string_view threadingModel);
// The two together: whether the engine of clsid may be used from several threads, each thread
// with objects of its own.
bool EngineAllowsThreads(const std::string& clsid);

// Creates an object of the class and queries it for riid. On failure returns the status and
// sets errorText to a readable reason: the loader's text for a library that cannot be loaded,
// else the text for the status code.
HRESULT KoruCreateInstance(const std::string& clsid, REFIID riid, void** ppv, std::string& errorText);
