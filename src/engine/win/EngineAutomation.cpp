/*
 * Gives late-bound Automation clients access to a coil by member name and number.
 * KoruGetIDsOfNames and KoruInvoke share one constant table: the first turns a name into a DISPID,
 * the second turns the DISPID back into a row and runs Put or Get on the coil. When the coil call
 * fails, Raise packs the failure into the client's EXCEPINFO, using the error object that
 * TakeErrorInfo finds. SetKoruErrorInfo fills the calling thread's error object.
 */
#include "engine/win/EngineAutomation.h"

#include "engine/ComPlatform.h"

#include <cwchar>
#include <string>

namespace {

// The kind picks the VARIANT type and the call. Text and integer members are wired directly to
// CoilModel and CalcError in Put and Get, so another member of either kind needs changes there as
// well as a row.
enum class TKind { kDouble, kText, kInteger, kMethod };

using TGetDouble = HRESULT (KORU_STDCALL IKoruCoil::*)(double*);
using TSetDouble = HRESULT (KORU_STDCALL IKoruCoil::*)(double);

// Get must be set for the double and method kinds, which call it unchecked. A method fits the
// getter's signature because its double is the call's result.
struct TMember {
    const wchar_t* Name;
    TKind Kind;
    TGetDouble Get; // the getter of a Double property, or the method
    TSetDouble Set; // null for a read-only property
};

// The DISPID of a member is its index here plus one.
const TMember Members[] = {
    {L"CoilModel", TKind::kText, nullptr, nullptr},
    {L"DBi", TKind::kDouble, &IKoruCoil::Get_DBi, &IKoruCoil::Set_DBi},
    {L"WBi", TKind::kDouble, &IKoruCoil::Get_WBi, &IKoruCoil::Set_WBi},
    {L"Qai", TKind::kDouble, &IKoruCoil::Get_Qai, nullptr},
    {L"Vfi", TKind::kDouble, &IKoruCoil::Get_Vfi, &IKoruCoil::Set_Vfi},
    {L"te", TKind::kDouble, &IKoruCoil::Get_te, &IKoruCoil::Set_te},
    {L"ma", TKind::kDouble, &IKoruCoil::Get_ma, nullptr},
    {L"Calculate", TKind::kMethod, &IKoruCoil::Calculate, nullptr},
    {L"Qs", TKind::kDouble, &IKoruCoil::Get_Qs, nullptr},
    {L"Qt", TKind::kDouble, &IKoruCoil::Get_Qt, nullptr},
    {L"DBo", TKind::kDouble, &IKoruCoil::Get_DBo, nullptr},
    {L"WBo", TKind::kDouble, &IKoruCoil::Get_WBo, nullptr},
    {L"CalcError", TKind::kInteger, nullptr, nullptr},
};
constexpr DISPID MemberCount = static_cast<DISPID>(sizeof Members / sizeof Members[0]);

// A failure of the operation itself reaches the client as an exception with the engine's text.
HRESULT Raise(IKoruCoil* coil, HRESULT hr, EXCEPINFO* exception)
{
    // With nowhere to put the details, the client gets the coil's own code.
    if (!exception)
        return hr;
    *exception = EXCEPINFO{};
    exception->scode = hr;
    // The reference taken here is released below, while the two strings pass to the client, which
    // frees them.
    if (IErrorInfo* info = TakeErrorInfo(coil)) {
        info->GetDescription(&exception->bstrDescription);
        info->GetSource(&exception->bstrSource);
        info->Release();
    }
    return DISP_E_EXCEPTION;
}

// Converts into a local VARIANT, so the client's argument stays as it was: an integer 25 reaches
// Set_DBi as 25.0. KoruInvoke has already ruled out rows without a setter.
HRESULT Put(IKoruCoil* coil, const TMember& member, const VARIANT& value, UINT* argError)
{
    VARIANT converted;
    VariantInit(&converted);
    const VARTYPE type = member.Kind == TKind::kText ? VT_BSTR : VT_R8;
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, type))) {
        // The index of the offending argument; a put has just one.
        if (argError)
            *argError = 0;
        return DISP_E_TYPEMISMATCH;
    }
    const HRESULT hr = member.Kind == TKind::kText ? coil->Set_CoilModel(converted.bstrVal)
                                                   : (coil->*member.Set)(converted.dblVal);
    // The conversion may have allocated a string, so it is freed only after the setter has read
    // it.
    VariantClear(&converted);
    return hr;
}

// Collects the value locally, so a failed call leaves the client's result untouched.
HRESULT Get(IKoruCoil* coil, const TMember& member, VARIANT* result)
{
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = S_OK;
    switch (member.Kind) {
    case TKind::kText:
        // Type and null pointer are set before the call, so VariantClear is valid on the failure
        // path whether or not a string was stored.
        value.vt = VT_BSTR;
        value.bstrVal = nullptr;
        hr = coil->Get_CoilModel(&value.bstrVal);
        break;
    case TKind::kInteger: {
        std::int32_t number = 0;
        hr = coil->Get_CalcError(&number);
        value.vt = VT_I4;
        value.lVal = number;
        break;
    }
    case TKind::kDouble:
    case TKind::kMethod:
        value.vt = VT_R8;
        value.dblVal = 0;
        hr = (coil->*member.Get)(&value.dblVal);
        break;
    }
    if (FAILED(hr)) {
        VariantClear(&value);
        return hr;
    }
    if (result) {
        // Clearing reads the old type, so the client must pass an initialised VARIANT. The plain
        // copy that follows moves ownership of any string, which is why value is not cleared here.
        VariantClear(result);
        *result = value;
    } else {
        // The call has still run; only its value is dropped.
        VariantClear(&value);
    }
    return S_OK;
}

} // namespace

HRESULT KoruGetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (count == 0)
        return S_OK;
    // The first name is the member, further ones would be its arguments. Case is ignored, so "dbi"
    // finds index 1 and yields 2. With extra names the call fails, yet ids[0] keeps the number
    // found.
    for (DISPID id = 0; id < MemberCount; ++id)
        if (names[0] && _wcsicmp(names[0], Members[id].Name) == 0)
            ids[0] = id + 1;
    // None of the members takes named arguments.
    if (ids[0] == DISPID_UNKNOWN || count > 1)
        hr = DISP_E_UNKNOWNNAME;
    return hr;
}

HRESULT KoruInvoke(IKoruCoil* coil, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError)
{
    // The interface argument is reserved in IDispatch::Invoke and must be IID_NULL.
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (id < 1 || id > MemberCount)
        return DISP_E_MEMBERNOTFOUND;
    const TMember& member = Members[id - 1];
    const UINT argCount = params ? params->cArgs : 0;
    const UINT namedCount = params ? params->cNamedArgs : 0;

    HRESULT hr = S_OK;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        const bool writable = member.Kind == TKind::kText || member.Set;
        if (!writable)
            return DISP_E_MEMBERNOTFOUND;
        if (argCount != 1)
            return DISP_E_BADPARAMCOUNT;
        // Automation clients label the new value DISPID_PROPERTYPUT; an unlabelled value is
        // accepted too.
        if (namedCount > 1 || (namedCount == 1 && params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
            return DISP_E_NONAMEDARGS;
        hr = Put(coil, member, params->rgvarg[0], argError);
        // A type mismatch returns directly, so the client sees it together with the argument index
        // instead of as an exception.
        if (hr == DISP_E_TYPEMISMATCH)
            return hr;
    } else if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
        // A property may also be read with the method flag, but Calculate does not run on a
        // property get alone.
        if (member.Kind == TKind::kMethod && !(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        if (argCount != 0)
            return DISP_E_BADPARAMCOUNT;
        hr = Get(coil, member, result);
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    return FAILED(hr) ? Raise(coil, hr, exception) : hr;
}

void SetKoruErrorInfo(std::wstring_view source, std::wstring_view description)
{
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create)
        return;
    // The views need not end in a null character, which the setters below require, so they read
    // from copies.
    const std::wstring sourceText(source), descriptionText(description);
    create->SetGUID(IID_IKoruCoil);
    create->SetSource(const_cast<LPOLESTR>(sourceText.c_str()));
    create->SetDescription(const_cast<LPOLESTR>(descriptionText.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        // SetErrorInfo takes its own reference, so both local ones are released.
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}
