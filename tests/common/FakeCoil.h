/*
 * Plays the coil engine from plain fields that a test sets and reads directly. The property
 * methods and Calculate go through Call, which first decides whether to fail, then records the
 * call, then runs the body that touches the fields. Reference counting, QueryInterface and
 * GetDescription bypass it, so they neither show up in Calls nor can be made to fail. The same
 * object also serves as the error info that carries the failure's description.
 */
#pragma once
// An engine for tests: records every call, can fail a chosen call with a description, and can
// report a calculation error at a chosen point.
#include "engine/KoruCoil.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class TFakeCoil final : public IKoruCoil, public IErrorInfo {
public:
    std::vector<std::string> Calls;
    std::string FailCall;           // name of the call that fails ...
    // Counted down by Call: with 2, the first two calls of that name succeed, and the third and
    // all later ones fail until the test resets it.
    int FailAfter = 0;              // ... after this many successful calls of that name
    std::wstring FailDescription = L"engine exploded";
    // With 2, the third Calculate still returns S_OK but leaves 1 for Get_CalcError, and the
    // fourth sets it back to 0. The initial -1 matches no Calculate.
    int CalcErrorAtCalculate = -1;  // 0-based number of the Calculate that reports an error
    bool Record = true;
    double Vfi = 1.5, DBi = 26, WBi = 18, te = 6;
    std::wstring Model = L"Fake-1";
    int Calculates = 0;
    int LastCalcError = 0;
    // Starts with the test's own reference, so a count back at 1 means that whatever was taken has
    // been released.
    ULONG Refs = 1;

    static TKoruCoil Wrap(TFakeCoil* fake)
    {
        // Release never deletes the fake, so it has to outlive the wrapper made here.
        fake->AddRef();
        return TKoruCoil(TComPtr<IKoruCoil>(fake));
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // Each cast picks the base that the caller will use the pointer as. IUnknown is answered
        // with the IKoruCoil side every time, since COM tells objects apart by that pointer.
        if (riid == IID_IUnknown || riid == IID_IKoruCoil)
            *ppv = static_cast<IKoruCoil*>(this);
        else if (riid == IID_IErrorInfo)
            *ppv = static_cast<IErrorInfo*>(this);
        else
            return *ppv = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++Refs; }
    ULONG Release() override { return --Refs; } // lives on the test's stack
    HRESULT GetDescription(BSTR* d) override
    {
        *d = SysAllocString(FailDescription.c_str());
        return S_OK;
    }
#ifdef _WIN32
    // The rest of the system's IErrorInfo and IDispatch; the tests call the engine early-bound.
    HRESULT KORU_STDCALL GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT KORU_STDCALL GetSource(BSTR*) override { return E_NOTIMPL; }
    HRESULT KORU_STDCALL GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT KORU_STDCALL GetHelpContext(DWORD*) override { return E_NOTIMPL; }
    HRESULT KORU_STDCALL GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT KORU_STDCALL GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT KORU_STDCALL GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT KORU_STDCALL Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
#endif

    // The string is newly allocated at each call, and by COM's rules the caller frees it.
    HRESULT Get_CoilModel(BSTR* v) override { return Call("Get_CoilModel", [&] { *v = SysAllocString(Model.c_str()); }); }
    HRESULT Set_CoilModel(BSTR v) override { return Call("Set_CoilModel", [&] { Model = v; }); }
    HRESULT Get_DBi(double* v) override { return Call("Get_DBi", [&] { *v = DBi; }); }
    HRESULT Set_DBi(double v) override { return Call("Set_DBi", [&] { DBi = v; }, v); }
    HRESULT Get_WBi(double* v) override { return Call("Get_WBi", [&] { *v = WBi; }); }
    HRESULT Set_WBi(double v) override { return Call("Set_WBi", [&] { WBi = v; }, v); }
    HRESULT Get_Qai(double* v) override { return Call("Get_Qai", [&] { *v = 0.25; }); }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Get_Vfi(double* v) override { return Call("Get_Vfi", [&] { *v = Vfi; }); }
    HRESULT Set_Vfi(double v) override { return Call("Set_Vfi", [&] { Vfi = v; }, v); }
    HRESULT Get_te(double* v) override { return Call("Get_te", [&] { *v = te; }); }
    HRESULT Set_te(double v) override { return Call("Set_te", [&] { te = v; }, v); }
    HRESULT Get_ma(double* v) override { return Call("Get_ma", [&] { *v = 0.5; }); }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Calculate(double*) override
    {
        // Calculates is compared before it is raised, which makes the number 0-based. A Calculate
        // failed through FailCall does not get here and is not counted.
        return Call("Calculate", [&] { LastCalcError = (Calculates++ == CalcErrorAtCalculate) ? 1 : 0; });
    }
    HRESULT Get_Qs(double* v) override { return Call("Get_Qs", [&] { *v = 9.25; }); }
    HRESULT Get_Qt(double* v) override { return Call("Get_Qt", [&] { *v = 12.5; }); }
    // The outlet values follow the inputs: the initial DBi of 26 and WBi of 18 give 16 here and 13
    // from Get_WBo.
    HRESULT Get_DBo(double* v) override { return Call("Get_DBo", [&] { *v = DBi - 10; }); }
    HRESULT Get_WBo(double* v) override { return Call("Get_WBo", [&] { *v = WBi - 5; }); }
    HRESULT Get_CalcError(std::int32_t* v) override { return Call("Get_CalcError", [&] { *v = LastCalcError; }); }

private:
    template <class F>
    HRESULT Call(const char* name, F&& body, std::optional<double> arg = std::nullopt)
    {
        // The name is tested first, so calls of other names leave FailAfter alone. A failing call
        // returns before it is recorded and before its body runs, leaving the fields and the
        // caller's output untouched.
        if (FailCall == name && FailAfter-- <= 0)
            return E_FAIL;
        if (Record) {
            std::string entry = name;
            if (arg) {
                char text[32];
                // %g keeps six significant digits and drops trailing zeros, so setting DBi to 26.0
                // is recorded as "Set_DBi 26".
                std::snprintf(text, sizeof text, " %g", *arg);
                entry += text;
            }
            Calls.push_back(entry);
        }
        body();
        return S_OK;
    }
};
