#include "engine/ComCreate.h"

#include "engine/KoruCoil.h"
#include "engine/SimEngine.h"

#include "engine/ComPlatform.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

struct TRegistry {
    std::mutex Lock;
    TEngineLookup Lookup;
    std::map<std::string, std::string> Libraries;      // by upper-case class identifier
    std::map<std::string, TDllGetClassObject> Loaded; // by library path; kept loaded for the process
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string RegisteredLibrary(const std::string& clsid)
{
    auto& reg = Registry();
    TEngineLookup lookup;
    {
        std::lock_guard guard(reg.Lock);
        if (auto it = reg.Libraries.find(Upper(clsid)); it != reg.Libraries.end())
            return it->second;
        lookup = reg.Lookup;
    }
    return lookup ? lookup(clsid) : std::string();
}

HRESULT CreateFromFactory(IClassFactory* factory, REFIID riid, void** ppv)
{
    const HRESULT hr = factory->CreateInstance(nullptr, riid, ppv);
    factory->Release();
    return hr;
}

} // namespace

void SetEngineLookup(TEngineLookup lookup)
{
    std::lock_guard guard(Registry().Lock);
    Registry().Lookup = std::move(lookup);
}

void RegisterEngineLibrary(const std::string& clsid, const std::string& library)
{
    std::lock_guard guard(Registry().Lock);
    Registry().Libraries[Upper(clsid)] = library;
}

void ClearEngineLibraries()
{
    std::lock_guard guard(Registry().Lock);
    Registry().Libraries.clear();
}

bool ParseGuid(std::string_view text, GUID& guid)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    std::uint8_t bytes[16];
    std::size_t pos = 0;
    for (std::uint8_t& b : bytes) {
        if (text[pos] == '-')
            ++pos;
        const int hi = HexDigit(text[pos]);
        const int lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        b = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    guid.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    guid.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return true;
}

std::string GuidToString(const GUID& g)
{
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

HRESULT KoruCreateInstance(const std::string& clsid, REFIID riid, void** ppv, std::string& errorText)
{
    *ppv = nullptr;
    GUID classId{};
    if (!ParseGuid(clsid, classId)) {
        errorText = "Invalid class string";
        return static_cast<HRESULT>(0x800401F3u); // CO_E_CLASSSTRING
    }

    HRESULT hr = REGDB_E_CLASSNOTREG;
    const std::string library = RegisteredLibrary(clsid);
    if (!library.empty()) {
        TDllGetClassObject entry = nullptr;
        {
            std::lock_guard guard(Registry().Lock);
            auto& loaded = Registry().Loaded;
            if (auto it = loaded.find(library); it != loaded.end()) {
                entry = it->second;
            } else {
                hr = LoadEngineLibrary(library, entry, errorText);
                if (FAILED(hr))
                    return hr;
                loaded.emplace(library, entry);
            }
        }
        IClassFactory* factory = nullptr;
        hr = entry(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr) && factory)
            hr = CreateFromFactory(factory, riid, ppv);
    } else {
        hr = CreateRegisteredInstance(classId, riid, ppv);
        // The simulated engine is built in, so it serves its class even where nobody registered it.
        if (hr == REGDB_E_CLASSNOTREG && Upper(clsid) == Upper(KoruSimClassId())) {
            IClassFactory* factory = nullptr;
            hr = SimEngineGetClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
            if (SUCCEEDED(hr) && factory)
                hr = CreateFromFactory(factory, riid, ppv);
        }
    }
    if (FAILED(hr))
        errorText = SysErrorMessage(hr);
    return hr;
}
