#pragma once
// Engine registrations, kept where a COM runtime keeps an in-process server's: the default value
// of key Software\Classes\CLSID\{...}\InprocServer32 names the shared library, and its value
// ThreadingModel says whether objects may live on several threads. The current user's
// registrations come first, then the local machine's, as in the registry's merged class view.
#include <QString>

// Throws std::invalid_argument for a malformed class identifier or an empty library, and
// ERegistryIniError when the settings cannot be written. A relative path is made absolute, since
// it would otherwise be resolved against whatever folder the program later runs in.
// threadingModel is empty (declare none) or one of "Apartment", "Free", "Both", "Neutral" in any
// case, stored in that spelling; anything else is refused with std::invalid_argument.
void RegisterEngine(const QString& clsid, const QString& library, const QString& threadingModel = {});
// Removes the class's key with everything in it; no error when there is none.
void UnregisterEngine(const QString& clsid);
// The registered library, or empty.
QString RegisteredEngine(const QString& clsid);
// The ThreadingModel of the registration that RegisteredEngine reads, or empty.
QString RegisteredThreadingModel(const QString& clsid);

// Lets the engine creation layer find registered engines.
void InstallEngineLookup();
