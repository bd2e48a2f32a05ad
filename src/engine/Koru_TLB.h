/*
 * Declares the binary contract between the program and an engine library. Both sides call through
 * the virtual table, so the order and signatures of the operations must match in each of them.
 * Inputs are set one by one, Calculate runs the rating, and the results are then read back.
 */
#pragma once
// The coil-rating engine's interface: 20 operations in their fixed order, each returning an
// HRESULT. Text crosses as BSTR; the caller frees what it receives.
#include "engine/ComTypes.h"

#include <cstdint>

#ifdef _WIN32
#define KORU_STDCALL __stdcall
using TKoruCoilBase = IDispatch;
#else
#define KORU_STDCALL
using TKoruCoilBase = IUnknown;
#endif

// Each operation is found by its position, so new ones may not be put in between. The reserved
// entries hold their places: without Reserved1, Get_Vfi would move from ninth to eighth, and a
// caller built earlier would reach the wrong function.
struct IKoruCoil : TKoruCoilBase {
    virtual HRESULT KORU_STDCALL Get_CoilModel(BSTR* Value) = 0;
    virtual HRESULT KORU_STDCALL Set_CoilModel(BSTR Value) = 0;
    virtual HRESULT KORU_STDCALL Get_DBi(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Set_DBi(double Value) = 0;
    virtual HRESULT KORU_STDCALL Get_WBi(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Set_WBi(double Value) = 0;
    virtual HRESULT KORU_STDCALL Get_Qai(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Reserved1() = 0;
    virtual HRESULT KORU_STDCALL Get_Vfi(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Set_Vfi(double Value) = 0;
    virtual HRESULT KORU_STDCALL Get_te(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Set_te(double Value) = 0;
    virtual HRESULT KORU_STDCALL Get_ma(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Reserved2() = 0;
    virtual HRESULT KORU_STDCALL Calculate(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Get_Qs(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Get_Qt(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Get_DBo(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Get_WBo(double* Value) = 0;
    virtual HRESULT KORU_STDCALL Get_CalcError(std::int32_t* Value) = 0;

protected:
    // Protected, so that a client cannot delete through the interface and has to call Release; not
    // virtual, because a virtual destructor would add to the table.
    ~IKoruCoil() = default;
};

// {9E3F6A51-2C4B-4D8E-A7F0-5B1C3D2E4F60}
inline constexpr IID IID_IKoruCoil = {0x9E3F6A51, 0x2C4B, 0x4D8E, {0xA7, 0xF0, 0x5B, 0x1C, 0x3D, 0x2E, 0x4F, 0x60}};
