/*
 * Creates engine objects and turns their failures into exceptions or texts. Creation asks for
 * IUnknown first and for IKoruCoil second, then hands the interface to the TKoruCoil wrapper,
 * whose checked calls come back to OleCheck when they fail.
 */
#include "engine/KoruCoil.h"

#include "engine/ComCreate.h"
#include "engine/ComPlatform.h"
#include "engine/WideText.h"

void OleCheck(HRESULT hr, IUnknown* source)
{
    if (SUCCEEDED(hr))
        return;
    if (IErrorInfo* info = TakeErrorInfo(source)) {
        TBStr description;
        const HRESULT got = info->GetDescription(description.Receive());
        // Released before the text is looked at, since the throw below would skip a later release.
        info->Release();
        if (SUCCEEDED(got) && description.Get() && SysStringLen(description.Get()) > 0)
            throw EOleException(description.Utf8(), hr);
    }
    throw EOleSysError(SysErrorMessage(hr), hr);
}

// Returns the text instead of throwing, because a calculation can fail while the call itself
// succeeds.
std::string TKoruCoil::CalcErrorText(std::int32_t code) const
{
    if (IErrorInfo* info = TakeErrorInfo(FCoil.Get())) {
        TBStr description;
        const HRESULT got = info->GetDescription(description.Receive());
        info->Release();
        if (SUCCEEDED(got) && description.Get() && SysStringLen(description.Get()) > 0)
            return description.Utf8();
    }
    return "the engine reported calculation error " + std::to_string(code);
}

std::string TBStr::Utf8() const
{
    // The length comes from the BSTR's prefix, so a null character inside the text does not cut it
    // short.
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
    // Adopts the reference without adding one, so that the throw below releases the object too. On
    // success coil holds a reference of its own, which keeps the engine alive when holder goes.
    TComPtr<IUnknown> holder(unknown);
    TComPtr<IKoruCoil> coil;
    hr = unknown->QueryInterface(IID_IKoruCoil, reinterpret_cast<void**>(coil.Receive()));
    if (FAILED(hr) || !coil)
        throw EOleSysError(SysErrorMessage(FAILED(hr) ? hr : E_NOINTERFACE) + ", ClassID: " + clsid,
                           FAILED(hr) ? hr : E_NOINTERFACE);
    return TKoruCoil(std::move(coil));
}
