// The engine through real COM: created from its registration, described through the thread's
// error object, driven early-bound and late-bound.
#include "engine/ComCreate.h"
#include "engine/ComPlatform.h"
#include "engine/KoruCoil.h"
#include "engine/WideText.h"

#include "EngineServer.h"
#include "FakeCoil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Each test creates the engine by class ID through CoKoruCoil::Create and checks which
// implementation answers, what its errors say and how it behaves through IDispatch. The
// system-wide registration is state shared between tests, so TRegisteredEngine holds it for one
// scope only. Coils are declared after it and therefore released before the server is
// unregistered. The Dispatch tests make the same engine do the same work through both bindings and
// compare the two. The error text and wide text tests at the end of their groups need no
// registered server.
const std::string Unregistered = "{00000000-1111-2222-3333-444455556666}";

// Gives the text of the failure, or "created" on success, so a creation that should have failed
// shows up as a readable mismatch. Only EOleSysError is caught; another exception type goes
// through to the test framework and fails the test.
std::string CreateFailure(const std::string& clsid)
{
    try {
        CoKoruCoil::Create(clsid);
    } catch (const EOleSysError& e) {
        return e.what();
    }
    return "created";
}

struct ComEngine : testing::Test {
    // Libraries named with RegisterEngineLibrary stay known to the whole process, so they are
    // forgotten after each test; otherwise a later test could get an engine it never asked for.
    ~ComEngine() override { ClearEngineLibraries(); }
};

TEST_F(ComEngine, RegisteredServerIsLoadedByComAndUnloadedWhenFree)
{
    TRegisteredEngine registered;
    // A delay of 0 unloads idle servers at once instead of after COM's usual wait. Without this
    // call a DLL left over from an earlier test could still be loaded and the next check would
    // fail.
    CoFreeUnusedLibrariesEx(0, 0);
    ASSERT_FALSE(EngineDllLoaded());
    {
        // The inner scope releases the coil at its closing brace. Only then does the DLL have no
        // live object, which the last unload check needs.
        TKoruCoil coil = CoKoruCoil::Create(KoruSimClassId());
        EXPECT_TRUE(EngineDllLoaded()) << "the built-in engine answered instead of the registered server";
        coil.Set_Vfi(2.5);
        coil.Calculate();
        EXPECT_EQ(coil.Get_CalcError(), 0);
        EXPECT_GT(coil.Get_Qt(), 0.0);
        // A server with a live object stays loaded.
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_TRUE(EngineDllLoaded());
    }
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_FALSE(EngineDllLoaded());
}

TEST_F(ComEngine, RegistrationKeysAndTheirRemoval)
{
    const std::wstring key = L"Software\\Classes\\CLSID\\" + Utf8ToWide(KoruSimClassId()) + L"\\InprocServer32";
    wchar_t value[MAX_PATH * 2];
    DWORD size = sizeof value;
    {
        TRegisteredEngine registered;
        ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size),
                  ERROR_SUCCESS);
        EXPECT_TRUE(std::wstring(value).ends_with(L"\\koru_sim_engine.dll")) << WideToUtf8(value);
        // The size is in bytes and is both input and output: the first call replaced it with the
        // length of the path. It has to give the full buffer again before the second read.
        size = sizeof value;
        ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ThreadingModel", RRF_RT_REG_SZ, nullptr, value, &size),
                  ERROR_SUCCESS);
        // "Both" lets COM create the object directly in a single-threaded or a multithreaded
        // apartment, without a proxy in between.
        EXPECT_STREQ(value, L"Both");
    }
    // The registration object has gone out of scope here, so the whole InprocServer32 key must be
    // gone, not just its values.
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    // Unregistering what is not registered is no error.
    EXPECT_EQ(CallServerEntry("DllUnregisterServer"), S_OK);
}

TEST_F(ComEngine, EngineDescriptionCrossesThroughTheThreadsErrorObject)
{
    TRegisteredEngine registered;
    TKoruCoil coil = CoKoruCoil::Create(KoruSimClassId());
    // The server answers the COM way, not through an IErrorInfo of its own.
    IUnknown* probe = nullptr;
    // A refused QueryInterface hands out no reference, so probe can be used again for the next
    // query, and only that second, successful one is paired with a Release.
    EXPECT_EQ(coil.Get()->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&probe)), E_NOINTERFACE);
    ASSERT_EQ(coil.Get()->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&probe)), S_OK);
    probe->Release();
    try {
        coil.Set_CoilModel(TBStr(L"No Such Coil"));
        ADD_FAILURE() << "an unknown model was accepted";
    } catch (const EOleException& e) {
        EXPECT_STREQ(e.what(), "Unknown coil model \"No Such Coil\"");
        EXPECT_EQ(e.ErrorCode(), E_INVALIDARG);
    }
    // The error object was taken with the exception, so it cannot describe a later failure.
    IErrorInfo* left = nullptr;
    // S_FALSE means that the thread has no error object. GetErrorInfo hands the object over and
    // clears it, so a second reader finds nothing.
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
}

TEST_F(ComEngine, CreationFailuresNameTheClassId)
{
    // The message is the text for the HRESULT followed by the class ID. The malformed ID below
    // gets a fixed text instead, with the input repeated as it was given.
    EXPECT_EQ(CreateFailure(Unregistered), SysErrorMessage(REGDB_E_CLASSNOTREG) + ", ClassID: " + Unregistered);
    EXPECT_EQ(CreateFailure("not-a-guid"), "Invalid class string, ClassID: not-a-guid");

    // An engine named for this process only, as koru-sweep --engine does.
    RegisterEngineLibrary(Unregistered, "C:\\nonexistent\\engine.dll");
    const std::string missing = CreateFailure(Unregistered);
    // rfind with position 0 can match only at the start, so this is a prefix test. The reason
    // after the path comes from the system and is not compared.
    EXPECT_EQ(missing.rfind("C:\\nonexistent\\engine.dll: ", 0), 0u) << missing;
    EXPECT_TRUE(missing.ends_with(", ClassID: " + Unregistered)) << missing;
    // Naming a library again for the same class ID replaces the earlier one. This DLL loads but
    // does not serve that class, so the failure is now about the class and no longer about the
    // file.
    RegisterEngineLibrary(Unregistered, EngineDllPath());
    EXPECT_EQ(CreateFailure(Unregistered),
              SysErrorMessage(CLASS_E_CLASSNOTAVAILABLE) + ", ClassID: " + Unregistered);
}

// The text of a code must not depend on the system having a message for it.
TEST(ComErrorText, OwnTextWhereTheSystemHasNone)
{
    for (HRESULT code : {REGDB_E_CLASSNOTREG, CLASS_E_CLASSNOTAVAILABLE, E_FAIL, E_INVALIDARG, CO_E_ERRORINDLL}) {
        const std::string system = SystemErrorText(code);
        const std::string text = SysErrorMessage(code);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        // Where the system knows the code, its text must be used unchanged. Where it does not,
        // these five codes need a text of their own, not the numeric form that the unknown code
        // below gets.
        if (!system.empty())
            EXPECT_EQ(text, system);
        else
            EXPECT_EQ(text.rfind("OLE error", 0), std::string::npos) << "no own text for " << std::hex << code;
    }
    EXPECT_EQ(SysErrorMessage(static_cast<HRESULT>(0x8004FFFEu)), "OLE error 8004FFFE");
}

TEST(ComErrorText, FailureWithoutDescriptionUsesTheSystemText)
{
    TFakeCoil fake;
    // With the description empty, the HRESULT is all that is left to build a message from.
    fake.FailDescription.clear();
    fake.FailCall = "Get_Qt";
    TKoruCoil coil = TFakeCoil::Wrap(&fake);
    try {
        coil.Get_Qt();
        ADD_FAILURE() << "no exception";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.what(), SysErrorMessage(E_FAIL));
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
    }
}

// wchar_t is UTF-16 here: characters beyond the first plane become surrogate pairs and back.
TEST(WideText, Utf16SurrogatePairs)
{
    // The literal is split before the C because a hex escape takes every hex digit that follows:
    // \xB0C would be read as one character.
    const std::wstring wide = Utf8ToWide("\xF0\x9F\x8C\xA1 5\xC2\xB0" "C");
    // U+1F321 takes two units, and the space, 5, degree sign and C one each, which makes six. Less
    // 0x10000 it is 0xF321: the upper ten bits, 0x3C, give D83C and the lower ten, 0x321, give
    // DF21.
    ASSERT_EQ(wide.size(), 6u);
    EXPECT_EQ(wide[0], 0xD83C);
    EXPECT_EQ(wide[1], 0xDF21);
    EXPECT_EQ(WideToUtf8(wide), "\xF0\x9F\x8C\xA1 5\xC2\xB0" "C");
    // A lone surrogate cannot be written as UTF-8 and becomes the replacement character.
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD800)) + L"x"), "\xEF\xBF\xBDx");
}

// Late binding: what a script or a macro sees of the engine.
struct Dispatch : ComEngine {
    // The order of these members matters. The destructor body releases Disp, then the members go
    // in reverse order: Coil first, the registration last.
    TRegisteredEngine Registered;
    TKoruCoil Coil = CoKoruCoil::Create(KoruSimClassId());
    IDispatch* Disp = nullptr;

    // A constructor cannot use the ASSERT macros, since they return a value. A failed query
    // therefore leaves Disp null, and each test checks it before use.
    Dispatch() { EXPECT_EQ(Coil.Get()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&Disp)), S_OK); }
    ~Dispatch() override
    {
        if (Disp)
            Disp->Release();
    }

    // A name that the engine does not know gives DISPID_UNKNOWN, which Put and Get then pass on to
    // Invoke.
    DISPID Id(const wchar_t* name)
    {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        return SUCCEEDED(Disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) ? id : DISPID_UNKNOWN;
    }
    HRESULT Put(const wchar_t* name, VARIANT value, EXCEPINFO* exception = nullptr)
    {
        // Automation requires the new value of a property put to be a named argument with this ID,
        // hence one argument and one name. The value is only lent: a string in it still belongs to
        // the caller.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{&value, &named, 1, 1};
        return Disp->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                            exception, nullptr);
    }
    HRESULT Get(const wchar_t* name, VARIANT& result, WORD flags = DISPATCH_PROPERTYGET)
    {
        // The result is initialised, not cleared, so a caller must clear a string from an earlier
        // call before passing the same variant again.
        VariantInit(&result);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        return Disp->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, flags, &none, &result, nullptr, nullptr);
    }
    static VARIANT Number(double v)
    {
        VARIANT var;
        VariantInit(&var);
        var.vt = VT_R8;
        var.dblVal = v;
        return var;
    }
};

TEST_F(Dispatch, PropertiesAndCalculateMatchTheEarlyBoundCalls)
{
    ASSERT_NE(Disp, nullptr);
    // Starts at a value other than 0, so that the 0 below must have been written by the call.
    UINT count = 9;
    EXPECT_EQ(Disp->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Id(L"dbi"), Id(L"DBi")) << "automation names are not case-sensitive";

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"31.5"); // a client may pass numbers as text
    EXPECT_EQ(Put(L"DBi", text), S_OK);
    VariantClear(&text);
    EXPECT_DOUBLE_EQ(Coil.Get_DBi(), 31.5);
    EXPECT_EQ(Put(L"Vfi", Number(3.0)), S_OK);
    EXPECT_DOUBLE_EQ(Coil.Get_Vfi(), 3.0);

    VARIANT result;
    ASSERT_EQ(Get(L"Calculate", result, DISPATCH_METHOD), S_OK);
    // The expected values are read early-bound after the late-bound Calculate, so both sides
    // describe the same run.
    struct Case {
        const wchar_t* Name;
        double Expected;
    } cases[] = {{L"Qt", Coil.Get_Qt()}, {L"Qs", Coil.Get_Qs()}, {L"ma", Coil.Get_ma()}, {L"DBo", Coil.Get_DBo()},
                 {L"WBo", Coil.Get_WBo()}, {L"Qai", Coil.Get_Qai()}, {L"te", Coil.Get_te()}};
    for (const auto& c : cases) {
        ASSERT_EQ(Get(c.Name, result), S_OK) << WideToUtf8(c.Name);
        EXPECT_EQ(result.vt, VT_R8);
        EXPECT_DOUBLE_EQ(result.dblVal, c.Expected) << WideToUtf8(c.Name);
    }
    ASSERT_EQ(Get(L"CalcError", result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);
    ASSERT_EQ(Get(L"CoilModel", result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(result.bstrVal), Coil.Get_CoilModel().Wide());
    VariantClear(&result);
}

TEST_F(Dispatch, RefusalsAndEngineFailures)
{
    ASSERT_NE(Disp, nullptr);
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Humidity")};
    DISPID id = 0;
    EXPECT_EQ(Disp->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);

    EXPECT_EQ(Put(L"Qt", Number(5)), DISP_E_MEMBERNOTFOUND) << "a result is read-only";
    VARIANT result;
    EXPECT_EQ(Get(L"Calculate", result, DISPATCH_PROPERTYGET), DISP_E_MEMBERNOTFOUND);

    VARIANT word;
    VariantInit(&word);
    word.vt = VT_BSTR;
    word.bstrVal = SysAllocString(L"warm");
    // "warm" cannot be converted to a number as "31.5" can. The refused put must leave the old
    // value in place.
    const double before = Coil.Get_DBi();
    EXPECT_EQ(Put(L"DBi", word), DISP_E_TYPEMISMATCH);
    EXPECT_DOUBLE_EQ(Coil.Get_DBi(), before);

    // A failure of the engine arrives as an exception carrying its description.
    EXCEPINFO exception{};
    SysFreeString(word.bstrVal);
    word.bstrVal = SysAllocString(L"No Such Coil");
    // Invoke itself reports only that an exception occurred; the engine's own code moves to scode.
    EXPECT_EQ(Put(L"CoilModel", word, &exception), DISP_E_EXCEPTION);
    VariantClear(&word);
    EXPECT_EQ(exception.scode, E_INVALIDARG);
    ASSERT_NE(exception.bstrDescription, nullptr);
    EXPECT_STREQ(exception.bstrDescription, L"Unknown coil model \"No Such Coil\"");
    // The caller owns the three strings of an EXCEPINFO. SysFreeString accepts null, so strings
    // that were not filled in need no check.
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);

    VARIANT arg = Number(1);
    DISPPARAMS one{&arg, nullptr, 1, 0};
    EXPECT_EQ(Disp->Invoke(Id(L"Qt"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &one, &result, nullptr,
                           nullptr),
              DISP_E_BADPARAMCOUNT);
}

} // namespace
