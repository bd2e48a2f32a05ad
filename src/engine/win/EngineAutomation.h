#pragma once
// What an engine object adds on Windows: late binding through IDispatch over the early-bound
// operations of IKoruCoil, so that scripts and macros can drive it as well as the program, and
// the thread's error object that describes a failure.
//
// No type library: that needs an IDL compiler in the build for thirteen names. Without one,
// GetTypeInfoCount answers 0 and the names are looked up here, without regard to case, as
// automation clients expect.
#include "engine/Koru_TLB.h"

#include <string_view>

HRESULT KoruGetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids);
HRESULT KoruInvoke(IKoruCoil* coil, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError);

// Leaves an error object for the calling thread, as a failing call of IKoruCoil does.
void SetKoruErrorInfo(std::wstring_view source, std::wstring_view description);
