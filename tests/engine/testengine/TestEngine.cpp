// koru_test_engine: an engine library for tests that answers unlike the built-in engine, logs
// every call and fails on request. It serves any class identifier it is asked for, so that it can
// stand in for the configured engine (koru-sweep --engine, a registration, RegisterEngineLibrary).
//
// Answers. Model "TEST-COIL" (Set_CoilModel takes any name starting with "TEST-", refuses others
// with E_INVALIDARG and a description). Inputs start at Vfi 2.5, DBi 27, WBi 19, te 5. After
// Calculate, from the inputs alone:
//   ma = 0.6 Vfi, Qai = 0.5 Vfi, Qt = ma (DBi - te), Qs = ma (DBi - WBi),
//   DBo = (DBi + te) / 2, WBo = (WBi + te) / 2;
// Get_CalcError is 1 when WBi > DBi (or as injected below), else 0. Results read before the first
// Calculate are 0.
//
// Environment, read when an object is created, so that each object keeps what it was made with.
// Objects share nothing but an instance counter; each may be used from its own thread.
//   KORU_TEST_ENGINE_LOG=PATH     append one line per call to PATH: "Set_DBi 25", "Calculate",
//                                 "Get_CalcError"; also "Create" and "Destroy" for the object. A
//                                 "{n}" in PATH becomes the object's number (1, 2, ...), to give
//                                 each object its own log; otherwise lines of several objects
//                                 interleave whole. Numbers are written as "%.17g".
//   KORU_TEST_ENGINE_FAIL=CALL    the operation that fails ("Get_Qt", "Calculate", ...), ...
//   KORU_TEST_ENGINE_FAIL_AFTER=N ... after N calls of it that did not fail (default 0), ...
//   KORU_TEST_ENGINE_FAIL_WHEN=C  ... only while the inputs meet C: "DBi=30" or several joined by
//                                 commas, "Vfi=3,DBi=30" (names Vfi, DBi, WBi, te; values compared
//                                 exactly), so that a grid point fails whichever object meets it.
//   KORU_TEST_ENGINE_FAIL_CODE=HR the code it returns, hex (default 80004005, E_FAIL). A success
//                                 code such as 1 (S_FALSE) is returned after the call did its work.
//   KORU_TEST_ENGINE_FAIL_TEXT=T  the description a failure leaves (default "Test engine: CALL
//                                 failed"); set but empty, the failure has no description.
//   KORU_TEST_ENGINE_CALC_ERROR_WHEN=C  Get_CalcError reports 1 after a Calculate at inputs
//                                 meeting C (same form as FAIL_WHEN).
//   KORU_TEST_ENGINE_CLASS=nofactory   DllGetClassObject returns S_OK without a factory;
//   KORU_TEST_ENGINE_CLASS=HR          DllGetClassObject returns that code (hex).
//   KORU_TEST_ENGINE_CREATE=HR    the factory's CreateInstance returns that code (hex).
//   KORU_TEST_ENGINE_NO_INTERFACE=1  the object refuses IKoruCoil.
#include "engine/Koru_TLB.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<int> Instances{0};

std::optional<std::string> Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

HRESULT HexCode(const std::string& text, HRESULT fallback)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    return end && *end == 0 && !text.empty() ? static_cast<HRESULT>(static_cast<std::uint32_t>(value)) : fallback;
}

struct TInputs {
    double Vfi = 2.5, DBi = 27, WBi = 19, te = 5;
};

// "DBi=30,Vfi=3": every term must hold. An unreadable term never holds.
struct TCondition {
    struct TTerm {
        std::string Name;
        double Value;
    };
    std::vector<TTerm> Terms;
    bool Set = false;

    static TCondition Parse(const std::optional<std::string>& text)
    {
        TCondition c;
        if (!text || text->empty())
            return c;
        c.Set = true;
        std::size_t pos = 0;
        while (pos <= text->size()) {
            const std::size_t comma = std::min(text->find(',', pos), text->size());
            const std::string term = text->substr(pos, comma - pos);
            const auto eq = term.find('=');
            if (eq == std::string::npos)
                c.Terms.push_back({"?", 0});
            else
                c.Terms.push_back({term.substr(0, eq), std::strtod(term.c_str() + eq + 1, nullptr)});
            pos = comma + 1;
        }
        return c;
    }
    // Without a condition: always.
    bool Holds(const TInputs& in) const
    {
        for (const TTerm& t : Terms) {
            double v;
            if (t.Name == "Vfi")
                v = in.Vfi;
            else if (t.Name == "DBi")
                v = in.DBi;
            else if (t.Name == "WBi")
                v = in.WBi;
            else if (t.Name == "te")
                v = in.te;
            else
                return false;
            if (v != t.Value)
                return false;
        }
        return true;
    }
};

std::wstring Widen(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

class TTestCoil final : public IKoruCoil, public IErrorInfo {
public:
    TTestCoil() : FNumber(++Instances)
    {
        if (auto log = Env("KORU_TEST_ENGINE_LOG")) {
            if (const auto at = log->find("{n}"); at != std::string::npos)
                log->replace(at, 3, std::to_string(FNumber));
            FLog = ::open(log->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        }
        FFailCall = Env("KORU_TEST_ENGINE_FAIL").value_or("");
        FFailAfter = std::atoi(Env("KORU_TEST_ENGINE_FAIL_AFTER").value_or("0").c_str());
        FFailWhen = TCondition::Parse(Env("KORU_TEST_ENGINE_FAIL_WHEN"));
        FFailCode = HexCode(Env("KORU_TEST_ENGINE_FAIL_CODE").value_or(""), static_cast<HRESULT>(0x80004005u));
        FFailText = Widen(Env("KORU_TEST_ENGINE_FAIL_TEXT").value_or("Test engine: " + FFailCall + " failed"));
        FCalcErrorWhen = TCondition::Parse(Env("KORU_TEST_ENGINE_CALC_ERROR_WHEN"));
        FNoInterface = Env("KORU_TEST_ENGINE_NO_INTERFACE").value_or("") == "1";
        Log("Create");
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || (riid == IID_IKoruCoil && !FNoInterface))
            *ppv = static_cast<IKoruCoil*>(this);
        else if (riid == IID_IErrorInfo)
            *ppv = static_cast<IErrorInfo*>(this);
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
        const ULONG left = --FRefs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetDescription(BSTR* description) override
    {
        if (!description)
            return E_POINTER;
        *description = SysAllocStringLen(FLastError.data(), static_cast<std::uint32_t>(FLastError.size()));
        return S_OK;
    }

    HRESULT Get_CoilModel(BSTR* v) override
    {
        return Call("Get_CoilModel", {}, [&] {
            *v = SysAllocStringLen(FModel.data(), static_cast<std::uint32_t>(FModel.size()));
            return S_OK;
        });
    }
    HRESULT Set_CoilModel(BSTR v) override
    {
        const std::wstring name(v ? v : L"", v ? SysStringLen(v) : 0);
        return Call("Set_CoilModel", {}, [&] {
            if (name.rfind(L"TEST-", 0) != 0) {
                FLastError = L"Test engine has no coil model \"" + name + L"\"";
                return E_INVALIDARG;
            }
            FModel = name;
            return S_OK;
        });
    }
    HRESULT Get_DBi(double* v) override { return Out("Get_DBi", v, FIn.DBi); }
    HRESULT Set_DBi(double v) override { return In("Set_DBi", FIn.DBi, v); }
    HRESULT Get_WBi(double* v) override { return Out("Get_WBi", v, FIn.WBi); }
    HRESULT Set_WBi(double v) override { return In("Set_WBi", FIn.WBi, v); }
    HRESULT Get_Qai(double* v) override { return Out("Get_Qai", v, FQai); }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Get_Vfi(double* v) override { return Out("Get_Vfi", v, FIn.Vfi); }
    HRESULT Set_Vfi(double v) override { return In("Set_Vfi", FIn.Vfi, v); }
    HRESULT Get_te(double* v) override { return Out("Get_te", v, FIn.te); }
    HRESULT Set_te(double v) override { return In("Set_te", FIn.te, v); }
    HRESULT Get_ma(double* v) override { return Out("Get_ma", v, FMa); }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Calculate(double* v) override
    {
        return Call("Calculate", {}, [&] {
            FMa = 0.6 * FIn.Vfi;
            FQai = 0.5 * FIn.Vfi;
            FQt = FMa * (FIn.DBi - FIn.te);
            FQs = FMa * (FIn.DBi - FIn.WBi);
            FDBo = (FIn.DBi + FIn.te) / 2;
            FWBo = (FIn.WBi + FIn.te) / 2;
            FCalcError = FIn.WBi > FIn.DBi || (FCalcErrorWhen.Set && FCalcErrorWhen.Holds(FIn)) ? 1 : 0;
            if (v)
                *v = FQt;
            return S_OK;
        });
    }
    HRESULT Get_Qs(double* v) override { return Out("Get_Qs", v, FQs); }
    HRESULT Get_Qt(double* v) override { return Out("Get_Qt", v, FQt); }
    HRESULT Get_DBo(double* v) override { return Out("Get_DBo", v, FDBo); }
    HRESULT Get_WBo(double* v) override { return Out("Get_WBo", v, FWBo); }
    HRESULT Get_CalcError(std::int32_t* v) override
    {
        return Call("Get_CalcError", {}, [&] {
            if (!v)
                return E_POINTER;
            *v = FCalcError;
            return S_OK;
        });
    }

private:
    ~TTestCoil()
    {
        Log("Destroy");
        if (FLog >= 0)
            ::close(FLog);
    }

    void Log(const std::string& line) const
    {
        if (FLog < 0)
            return;
        const std::string text = line + "\n";
        // One write a line, so that the lines of objects sharing a log never tear.
        [[maybe_unused]] const auto written = ::write(FLog, text.data(), text.size());
    }

    template <class F>
    HRESULT Call(const char* name, std::optional<double> arg, F&& body)
    {
        std::string line = name;
        if (arg) {
            char text[40];
            std::snprintf(text, sizeof text, " %.17g", *arg);
            line += text;
        }
        Log(line);
        const bool chosen = FFailCall == name && FFailWhen.Holds(FIn);
        if (chosen && FFailAfter-- <= 0 && FAILED(FFailCode)) {
            FLastError = FFailText;
            return FFailCode;
        }
        const HRESULT hr = body();
        if (chosen && FFailAfter < 0 && SUCCEEDED(hr))
            return FFailCode;
        return hr;
    }
    HRESULT Out(const char* name, double* dest, const double& value)
    {
        return Call(name, {}, [&] {
            if (!dest)
                return E_POINTER;
            *dest = value;
            return S_OK;
        });
    }
    HRESULT In(const char* name, double& field, double value)
    {
        return Call(name, value, [&] {
            field = value;
            return S_OK;
        });
    }

    std::atomic<ULONG> FRefs{1};
    const int FNumber;
    int FLog = -1;
    std::wstring FModel = L"TEST-COIL";
    TInputs FIn;
    double FMa = 0, FQai = 0, FQt = 0, FQs = 0, FDBo = 0, FWBo = 0;
    std::int32_t FCalcError = 0;
    std::wstring FLastError;

    std::string FFailCall;
    int FFailAfter = 0;
    TCondition FFailWhen;
    HRESULT FFailCode;
    std::wstring FFailText;
    TCondition FCalcErrorWhen;
    bool FNoInterface = false;
};

class TTestFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (auto code = Env("KORU_TEST_ENGINE_CREATE"))
            return HexCode(*code, E_FAIL);
        auto* coil = new (std::nothrow) TTestCoil;
        if (!coil)
            return E_OUTOFMEMORY;
        const HRESULT hr = coil->QueryInterface(riid, ppv);
        coil->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (auto mode = Env("KORU_TEST_ENGINE_CLASS"))
        return *mode == "nofactory" ? S_OK : HexCode(*mode, E_FAIL);
    static TTestFactory factory;
    return factory.QueryInterface(riid, ppv);
}
