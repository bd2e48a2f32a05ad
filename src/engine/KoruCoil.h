#pragma once
// The program's side of the engine: creation by class identifier, and a wrapper whose calls turn
// a failure HRESULT into an exception carrying the engine's own description.
#include "engine/ComText.h"
#include "engine/Koru_TLB.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

class EOleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure status, with the system's text for it (or the engine's description).
class EOleSysError : public EOleError {
public:
    EOleSysError(const std::string& message, HRESULT code) : EOleError(message), FErrorCode(code) {}
    HRESULT ErrorCode() const { return FErrorCode; }

private:
    HRESULT FErrorCode;
};

// A failure that the engine described itself.
class EOleException : public EOleSysError {
public:
    using EOleSysError::EOleSysError;
};

// Raises for a failure code; success codes pass. The description comes from the object when it
// offers one, else from the system's text for the code.
void OleCheck(HRESULT hr, IUnknown* source = nullptr);

// Owning reference to a COM interface.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    explicit TComPtr(T* adopted) : FPtr(adopted) {}
    TComPtr(const TComPtr& other) : FPtr(other.FPtr)
    {
        if (FPtr)
            FPtr->AddRef();
    }
    TComPtr(TComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    TComPtr& operator=(TComPtr other) noexcept
    {
        std::swap(FPtr, other.FPtr);
        return *this;
    }
    ~TComPtr() { Reset(); }

    void Reset()
    {
        if (FPtr)
            std::exchange(FPtr, nullptr)->Release();
    }
    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    T** Receive()
    {
        Reset();
        return &FPtr;
    }

private:
    T* FPtr = nullptr;
};

// A BSTR owned by the caller, as the engine hands it over.
class TBStr {
public:
    TBStr() = default;
    explicit TBStr(const std::wstring& text) : FText(SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()))) {}
    TBStr(TBStr&& other) noexcept : FText(std::exchange(other.FText, nullptr)) {}
    TBStr& operator=(TBStr&& other) noexcept
    {
        std::swap(FText, other.FText);
        return *this;
    }
    TBStr(const TBStr&) = delete;
    TBStr& operator=(const TBStr&) = delete;
    ~TBStr() { SysFreeString(FText); }

    BSTR Get() const { return FText; }
    BSTR* Receive()
    {
        SysFreeString(std::exchange(FText, nullptr));
        return &FText;
    }
    std::wstring Wide() const { return FText ? std::wstring(FText, SysStringLen(FText)) : std::wstring(); }
    std::string Utf8() const;

private:
    BSTR FText = nullptr;
};

// The engine as the program uses it: every call checked.
class TKoruCoil {
public:
    TKoruCoil() = default;
    explicit TKoruCoil(TComPtr<IKoruCoil> coil) : FCoil(std::move(coil)) {}

    explicit operator bool() const { return static_cast<bool>(FCoil); }
    IKoruCoil* Get() const { return FCoil.Get(); }
    void Release() { FCoil.Reset(); }

    TBStr Get_CoilModel() const
    {
        TBStr text;
        Check(FCoil->Get_CoilModel(text.Receive()));
        return text;
    }
    void Set_CoilModel(const TBStr& model) const { Check(FCoil->Set_CoilModel(model.Get())); }
    double Get_DBi() const { return GetDouble(&IKoruCoil::Get_DBi); }
    void Set_DBi(double v) const { Check(FCoil->Set_DBi(v)); }
    double Get_WBi() const { return GetDouble(&IKoruCoil::Get_WBi); }
    void Set_WBi(double v) const { Check(FCoil->Set_WBi(v)); }
    double Get_Qai() const { return GetDouble(&IKoruCoil::Get_Qai); }
    double Get_Vfi() const { return GetDouble(&IKoruCoil::Get_Vfi); }
    void Set_Vfi(double v) const { Check(FCoil->Set_Vfi(v)); }
    double Get_te() const { return GetDouble(&IKoruCoil::Get_te); }
    void Set_te(double v) const { Check(FCoil->Set_te(v)); }
    double Get_ma() const { return GetDouble(&IKoruCoil::Get_ma); }
    void Calculate() const
    {
        double ignored = 0;
        Check(FCoil->Calculate(&ignored));
    }
    double Get_Qs() const { return GetDouble(&IKoruCoil::Get_Qs); }
    double Get_Qt() const { return GetDouble(&IKoruCoil::Get_Qt); }
    double Get_DBo() const { return GetDouble(&IKoruCoil::Get_DBo); }
    double Get_WBo() const { return GetDouble(&IKoruCoil::Get_WBo); }
    std::int32_t Get_CalcError() const
    {
        std::int32_t v = 0;
        Check(FCoil->Get_CalcError(&v));
        return v;
    }
    // Why the last calculation failed with `code`: the engine's error description where it leaves
    // one, as the built-in engine does; otherwise only the code, which is all the interface carries.
    std::string CalcErrorText(std::int32_t code) const;

private:
    void Check(HRESULT hr) const
    {
        if (FAILED(hr))
            OleCheck(hr, FCoil.Get());
    }
    double GetDouble(HRESULT (KORU_STDCALL IKoruCoil::*get)(double*)) const
    {
        double v = 0;
        Check((FCoil.Get()->*get)(&v));
        return v;
    }

    TComPtr<IKoruCoil> FCoil;
};

// The creator: a new engine object of the configured class identifier.
struct CoKoruCoil {
    static TKoruCoil Create();
    static TKoruCoil Create(const std::string& clsid);
};

// The class identifier the program creates (a build setting), and that of the built-in engine.
const std::string& KoruEngineClassId();
const std::string& KoruSimClassId();
