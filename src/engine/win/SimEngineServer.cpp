// The simulated engine as an in-process COM server: the class factory, and registration of the
// class below HKEY_LOCAL_MACHINE\Software\Classes, where every user's COM runtime finds it.
#include "engine/ComText.h"
#include "engine/SimEngine.h"

#include <windows.h>

#include <string>

namespace {

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

std::wstring ClassKey()
{
    const std::string id = GuidToString(SimEngineClassId());
    return L"Software\\Classes\\CLSID\\" + std::wstring(id.begin(), id.end());
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG CreateKey(HKEY parent, const std::wstring& path, HKEY& key)
{
    return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
}

} // namespace

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return SimEngineGetClassObject(clsid, riid, ppv);
}

extern "C" HRESULT __stdcall DllCanUnloadNow()
{
    return SimEngineInUse() ? S_FALSE : S_OK;
}

extern "C" HRESULT __stdcall DllRegisterServer()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(ThisModule(), path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return HRESULT_FROM_WIN32(GetLastError());
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    HKEY classKey = nullptr;
    LONG error = CreateKey(HKEY_LOCAL_MACHINE, ClassKey(), classKey);
    if (error != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(error);
    error = SetText(classKey, nullptr, L"KoruControl simulated coil engine");
    HKEY serverKey = nullptr;
    if (error == ERROR_SUCCESS)
        error = CreateKey(classKey, L"InprocServer32", serverKey);
    if (error == ERROR_SUCCESS) {
        error = SetText(serverKey, nullptr, path);
        // Objects share nothing but atomic counts, so any apartment may create its own; one
        // object is called by one thread at a time, as the program's workers do.
        if (error == ERROR_SUCCESS)
            error = SetText(serverKey, L"ThreadingModel", L"Both");
        RegCloseKey(serverKey);
    }
    RegCloseKey(classKey);
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

extern "C" HRESULT __stdcall DllUnregisterServer()
{
    const LONG error = RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey().c_str());
    return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}
