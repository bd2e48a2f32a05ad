#pragma once
// The few COM types the engine interface needs. On Windows they are the system's own; elsewhere
// this small layer stands in for them with the same shapes, so that an engine library built
// against it looks to the program exactly like an in-process COM server.
#ifdef _WIN32
#include <objbase.h>
#include <oleauto.h>
#else
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using OLECHAR = wchar_t;
using BSTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BOOL = std::int32_t;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x8004F013u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// An engine that can describe its last failure answers QueryInterface for this interface.
struct IErrorInfo : IUnknown {
    virtual HRESULT GetDescription(BSTR* description) = 0;

protected:
    ~IErrorInfo() = default;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// Length-prefixed wide strings as the system allocates them, on the C heap, so that a string
// allocated in an engine library can be freed by the program and the other way round.
inline BSTR SysAllocStringLen(const OLECHAR* s, std::uint32_t len)
{
    auto* block = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + (len + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    *block = len * static_cast<std::uint32_t>(sizeof(OLECHAR));
    BSTR text = reinterpret_cast<BSTR>(block + 1);
    if (s)
        std::memcpy(text, s, len * sizeof(OLECHAR));
    else
        std::memset(text, 0, len * sizeof(OLECHAR));
    text[len] = 0;
    return text;
}
inline BSTR SysAllocString(const OLECHAR* s)
{
    return s ? SysAllocStringLen(s, static_cast<std::uint32_t>(std::wcslen(s))) : nullptr;
}
inline std::uint32_t SysStringLen(BSTR s)
{
    return s ? reinterpret_cast<const std::uint32_t*>(s)[-1] / static_cast<std::uint32_t>(sizeof(OLECHAR)) : 0;
}
inline void SysFreeString(BSTR s)
{
    if (s)
        std::free(reinterpret_cast<std::uint32_t*>(s) - 1);
}
#endif

// Entry point that an engine library exports, with C linkage.
using TDllGetClassObject = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
