#include "engine/KoruCoil.h"

#include "engine/ComCreate.h"
#include "engine/ComPlatform.h"
#include "engine/WideText.h"

#include <cstdio>

std::string SysErrorMessage(HRESULT code)
{
    if (std::string text = SystemErrorText(code); !text.empty())
        return text;
    // Our own texts for the codes an engine and its creation can produce, where the system has
    // none (everywhere but Windows, and Windows without the message for an OLE code).
    switch (static_cast<std::uint32_t>(code)) {
    case 0x80004001u: return "Not implemented";
    case 0x80004002u: return "No such interface supported";
    case 0x80004003u: return "Invalid pointer";
    case 0x80004005u: return "Unspecified error";
    case 0x8000FFFFu: return "Catastrophic failure";
    case 0x8007000Eu: return "Not enough storage is available to complete this operation";
    case 0x80070057u: return "The parameter is incorrect";
    case 0x80040110u: return "Class does not support aggregation (or class object is remote)";
    case 0x80040111u: return "ClassFactory cannot supply requested class";
    case 0x80040154u: return "Class not registered";
    case 0x800401F3u: return "Invalid class string";
    case 0x800401F9u: return "Error in the DLL";
    case 0x8004F013u: return "The specified module could not be found";
    default: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "OLE error %08X", static_cast<unsigned>(code));
    return text;
}

void OleCheck(HRESULT hr, IUnknown* source)
{
    if (SUCCEEDED(hr))
        return;
    if (IErrorInfo* info = TakeErrorInfo(source)) {
        TBStr description;
        const HRESULT got = info->GetDescription(description.Receive());
        info->Release();
        if (SUCCEEDED(got) && description.Get() && SysStringLen(description.Get()) > 0)
            throw EOleException(description.Utf8(), hr);
    }
    throw EOleSysError(SysErrorMessage(hr), hr);
}

std::string TBStr::Utf8() const
{
    return FText ? WideToUtf8(std::wstring_view(FText, SysStringLen(FText))) : std::string();
}

const std::string& KoruEngineClassId()
{
    static const std::string id = KORU_ENGINE_CLSID;
    return id;
}

const std::string& KoruSimClassId()
{
    static const std::string id = KORU_SIM_CLSID;
    return id;
}

TKoruCoil CoKoruCoil::Create()
{
    return Create(KoruEngineClassId());
}

TKoruCoil CoKoruCoil::Create(const std::string& clsid)
{
    std::string errorText;
    IUnknown* unknown = nullptr;
    HRESULT hr = KoruCreateInstance(clsid, IID_IUnknown, reinterpret_cast<void**>(&unknown), errorText);
    if (FAILED(hr) || !unknown)
        throw EOleSysError(errorText + ", ClassID: " + clsid, FAILED(hr) ? hr : E_POINTER);
    TComPtr<IUnknown> holder(unknown);
    TComPtr<IKoruCoil> coil;
    hr = unknown->QueryInterface(IID_IKoruCoil, reinterpret_cast<void**>(coil.Receive()));
    if (FAILED(hr) || !coil)
        throw EOleSysError(SysErrorMessage(FAILED(hr) ? hr : E_NOINTERFACE) + ", ClassID: " + clsid,
                           FAILED(hr) ? hr : E_NOINTERFACE);
    return TKoruCoil(std::move(coil));
}
