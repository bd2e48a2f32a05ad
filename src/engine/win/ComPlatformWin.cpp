// Engine creation on Windows: the COM runtime's own registrations, LoadLibrary for an engine
// named on the command line, and the system's message texts.
#include "engine/ComPlatform.h"
#include "engine/Koru_TLB.h"
#include "engine/WideText.h"

#include <windows.h>

namespace {

std::string MessageText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || !buffer)
        return {};
    std::wstring text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return WideToUtf8(text);
}

} // namespace

HRESULT LoadEngineLibrary(const std::string& library, TDllGetClassObject& entry, std::string& errorText)
{
    HMODULE module = LoadLibraryW(Utf8ToWide(library).c_str());
    if (!module) {
        const DWORD error = GetLastError();
        std::string why = MessageText(error);
        errorText = library + ": " + (why.empty() ? "The specified module could not be found." : why);
        return HRESULT_FROM_WIN32(error);
    }
    entry = reinterpret_cast<TDllGetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!entry) {
        FreeLibrary(module);
        errorText = library + ": no DllGetClassObject";
        return CO_E_ERRORINDLL;
    }
    return S_OK;
}

HRESULT CreateRegisteredInstance(REFCLSID clsid, REFIID riid, void** ppv)
{
    // An engine may be an in-process server or a program of its own. Asked for both at once, the
    // runtime reports a registered DLL that will not load as a class not registered, so ask in
    // turn: a server that is registered but broken must fail with its own error.
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
    if (hr == REGDB_E_CLASSNOTREG)
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, riid, ppv);
    return hr;
}

std::string SystemThreadingModel(REFCLSID clsid)
{
    // The merged class view, as CoCreateInstance reads it.
    wchar_t id[40] = {};
    if (StringFromGUID2(clsid, id, 40) == 0)
        return {};
    const std::wstring key = L"CLSID\\" + std::wstring(id) + L"\\InprocServer32";
    wchar_t value[64] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"ThreadingModel", RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return WideToUtf8(value);
}

std::string SystemErrorText(HRESULT code)
{
    return MessageText(static_cast<DWORD>(code));
}

IErrorInfo* TakeErrorInfo(IUnknown* source)
{
    if (!source)
        return nullptr;
    // The thread's error object belongs to this call only when the object says it sets one.
    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(source->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) && support) {
        const HRESULT supports = support->InterfaceSupportsErrorInfo(IID_IKoruCoil);
        support->Release();
        IErrorInfo* info = nullptr;
        if (supports == S_OK && GetErrorInfo(0, &info) == S_OK)
            return info;
    }
    // An object may describe its failures itself, as the engines of other platforms do.
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(source->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))))
        return info;
    return nullptr;
}
