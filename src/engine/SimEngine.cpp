/*
 * Serves a simulated coil engine through the same COM steps as an engine in a library.
 * RegisterSimEngine announces the entry point, which hands out one static factory, and the factory
 * makes reference-counted engine objects. An object stores its inputs as they are set, rates them
 * on Calculate and answers the result getters from that last rating. Objects and server locks
 * share one counter, which tells whether the server is still in use.
 */
#include "engine/SimEngine.h"

#include "engine/ComCreate.h"
#include "engine/ComText.h"
#include "engine/VectorState.h"
#include "engine/WideText.h"
#include "engine/sim/CoilRating.h"

#ifdef _WIN32
#include "engine/win/EngineAutomation.h"
#endif

#include <atomic>
#include <cwchar>
#include <string>

namespace {

// Objects alive and server locks, so that a server DLL is not unloaded under its clients.
std::atomic<long> InUse{0};

#ifdef _WIN32
// The COM way: the thread's error object, which callers fetch after asking ISupportErrorInfo.
using TErrorSource = ISupportErrorInfo;
#else
// The stand-in's way: the object answers for IErrorInfo itself.
using TErrorSource = IErrorInfo;
#endif

// The reference count is atomic, but the inputs, results and error text have no lock, so an object
// is for one thread at a time. Changing an input does not touch the results: until the next
// Calculate they belong to the earlier inputs.
class TSimKoruCoil final : public IKoruCoil, public TErrorSource {
public:
    TSimKoruCoil() : FCoil(&CoilCatalogue().front())
    {
        ++InUse;
        // Rates the starting inputs at once, so that the result getters have a rating behind them
        // before the first Calculate.
        Rate();
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is reached through both bases, so the cast names one of them. Clients compare
        // IUnknown pointers to tell whether two interfaces belong to one object, and must get the
        // same address each time.
        if (riid == IID_IUnknown || riid == IID_IKoruCoil)
            *ppv = static_cast<IKoruCoil*>(this);
#ifdef _WIN32
        else if (riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(this);
        else if (riid == IID_ISupportErrorInfo)
#else
        else if (riid == IID_IErrorInfo)
#endif
            *ppv = static_cast<TErrorSource*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++FRefs; }
    ULONG Release() override
    {
        // The count is kept in a local, because FRefs no longer exists after the delete.
        const ULONG left = --FRefs;
        if (left == 0)
            delete this;
        return left;
    }

#ifdef _WIN32
    HRESULT KORU_STDCALL InterfaceSupportsErrorInfo(REFIID riid) override
    {
        // Tells callers that the thread's error object, set by Describe, may be used for failures
        // of this interface.
        return riid == IID_IKoruCoil ? S_OK : S_FALSE;
    }
    HRESULT KORU_STDCALL GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        // No type information is offered, so GetTypeInfo below refuses every index; late-bound
        // callers use GetIDsOfNames and Invoke.
        return S_OK;
    }
    HRESULT KORU_STDCALL GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT KORU_STDCALL GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return KoruGetIDsOfNames(names, count, ids);
    }
    HRESULT KORU_STDCALL Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT* argError) override
    {
        return KoruInvoke(this, id, riid, flags, params, result, exception, argError);
    }
#else
    // Hands out a fresh copy that the caller frees. Before any failure it is an empty string,
    // which OleCheck passes over in favour of the status text.
    HRESULT GetDescription(BSTR* description) override
    {
        if (!description)
            return E_POINTER;
        *description = SysAllocStringLen(FLastError.data(), static_cast<std::uint32_t>(FLastError.size()));
        return S_OK;
    }
#endif

    HRESULT Get_CoilModel(BSTR* value) override
    {
        if (!value)
            return Fail(E_POINTER, L"No place for the coil model name");
        *value = SysAllocStringLen(FModelName.data(), static_cast<std::uint32_t>(FModelName.size()));
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT Set_CoilModel(BSTR value) override
    {
        // A null BSTR is a valid empty string in COM, so it is read as an empty name.
        const std::wstring_view name(value ? value : L"", value ? SysStringLen(value) : 0);
        if (name == FModelName) // the sweep writes the name back at every step
            return S_OK;
        // The lookup comes before any change, so an unknown name leaves the former coil and its
        // name in place together.
        const TCoilSpec* coil = FindCoil(WideToUtf8(name));
        if (!coil)
            return Fail(E_INVALIDARG, L"Unknown coil model \"" + std::wstring(name) + L"\"");
        FCoil = coil;
        FModelName = std::wstring(name);
        return S_OK;
    }
    HRESULT Get_DBi(double* v) override { return Out(v, FIn.DBi); }
    HRESULT Set_DBi(double v) override { FIn.DBi = v; return S_OK; }
    HRESULT Get_WBi(double* v) override { return Out(v, FIn.WBi); }
    HRESULT Set_WBi(double v) override { FIn.WBi = v; return S_OK; }
    HRESULT Get_Qai(double* v) override { return Out(v, FOut.Qai); }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Get_Vfi(double* v) override { return Out(v, FIn.Vfi); }
    HRESULT Set_Vfi(double v) override { FIn.Vfi = v; return S_OK; }
    HRESULT Get_te(double* v) override { return Out(v, FIn.te); }
    HRESULT Set_te(double v) override { FIn.te = v; return S_OK; }
    HRESULT Get_ma(double* v) override { return Out(v, FOut.ma); }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Calculate(double* v) override
    {
        // A host may call with the upper vector state dirty (Qt does so); the rating's exp and
        // log would pay for it at every call.
        ClearUpperVectorState();
        Rate();
        if (v)
            *v = FOut.Qt;
        // Success here means only that the call was carried out. Whether the rating worked is told
        // by Get_CalcError, and v may be null for a caller that reads the results through the
        // getters.
        return S_OK;
    }
    HRESULT Get_Qs(double* v) override { return Out(v, FOut.Qs); }
    HRESULT Get_Qt(double* v) override { return Out(v, FOut.Qt); }
    HRESULT Get_DBo(double* v) override { return Out(v, FOut.DBo); }
    HRESULT Get_WBo(double* v) override { return Out(v, FOut.WBo); }
    HRESULT Get_CalcError(std::int32_t* v) override
    {
        if (!v)
            return Fail(E_POINTER, L"No place for the calculation error");
        *v = FCalcError;
        return S_OK;
    }

private:
    // Private, so that objects end only through Release and the counter falls once for each.
    ~TSimKoruCoil() { --InUse; }

    void Rate()
    {
        FCalcError = RateCoil(*FCoil, FIn, FOut, FAirSide);
        // A failed rating is described as a failed call is, for callers that ask after Get_CalcError.
        if (FCalcError != 0)
            Describe(Utf8ToWide(CoilErrorText(FCalcError)));
    }
    HRESULT Out(double* dest, double value)
    {
        if (!dest)
            return Fail(E_POINTER, L"No place for the value");
        *dest = value;
        return S_OK;
    }
    HRESULT Fail(HRESULT hr, std::wstring description)
    {
        Describe(std::move(description));
        return hr;
    }
    // Keeps the text in the object for GetDescription, and on Windows also leaves it in the
    // thread's error object, where COM callers look.
    void Describe(std::wstring description)
    {
#ifdef _WIN32
        SetKoruErrorInfo(L"KoruControl simulated engine", description);
#endif
        FLastError = std::move(description);
    }

    // Starts at one, the creator's own reference, which CreateInstance gives up.
    std::atomic<ULONG> FRefs{1};
    const TCoilSpec* FCoil;
    // Reads FCoil, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::wstring FModelName = Utf8ToWide(FCoil->Name);
    TCoilInputs FIn{2.5, 27.0, 19.0, 5.0};
    TCoilResults FOut{};
    TCoilAirSide FAirSide; // kept between points that change only the suction
    std::int32_t FCalcError = 0;
    std::wstring FLastError;
};

class TSimFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            // No AddRef is needed, as the factory is static and its counts are fixed. Holding the
            // factory does not raise InUse; a client that needs the server kept loaded calls
            // LockServer.
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // One static factory for the process, as servers usually keep theirs.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Aggregation would need an object that passes its IUnknown calls to the outer one, and
        // this class answers them itself.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* coil = new (std::nothrow) TSimKoruCoil;
        if (!coil)
            return E_OUTOFMEMORY;
        const HRESULT hr = coil->QueryInterface(riid, ppv);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1 and
        // the client owns the object; after a refused interface it goes from 1 to 0 and the object
        // is deleted.
        coil->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        // Locks count like living objects, so each lock has to be matched by one unlock.
        lock ? ++InUse : --InUse;
        return S_OK;
    }
};

} // namespace

const CLSID& SimEngineClassId()
{
    // Parsed once, on the first call, from the same text that RegisterSimEngine registers, so the
    // two cannot differ.
    static const CLSID id = [] {
        CLSID g{};
        ParseGuid(KORU_SIM_CLSID, g);
        return g;
    }();
    return id;
}

bool SimEngineInUse()
{
    return InUse.load() > 0;
}

// Has the signature of DllGetClassObject, so creation can treat the built-in engine like one found
// in a library. It refuses any class but its own.
HRESULT SimEngineGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(clsid == SimEngineClassId()))
        return CLASS_E_CLASSNOTAVAILABLE;
    static TSimFactory factory;
    return factory.QueryInterface(riid, ppv);
}

// Has to run before the first creation that relies on the built-in engine. "Both" lets several
// threads work at once, each with objects of its own.
void RegisterSimEngine()
{
    RegisterBuiltInEngine(KORU_SIM_CLSID, &SimEngineGetClassObject, "Both");
}
