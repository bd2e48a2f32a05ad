/*
 * Creates coil engines by class id and drives them through the TKoruCoil wrapper. An id leads to
 * the built-in engine or to a shared library registered for the process, and the tests follow both
 * ways, down to the exception text when creation or a call fails. Registrations outlive a test
 * unless cleared, so tests that make them use EngineFixture. The test library takes its faults
 * from environment variables, which TEnv holds for a scope.
 */
#include "engine/ComCreate.h"
#include "engine/KoruCoil.h"
#include "engine/WideText.h"

#include "FakeCoil.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

const std::string SimLibrary = std::string(KORU_LIB_DIR) + "/libkoru_sim_engine.so";
const std::string TestLibrary = std::string(KORU_LIB_DIR) + "/libkoru_test_engine.so";
// No engine answers to this id until a test registers a library under it.
const std::string Unregistered = "{00000000-1111-2222-3333-444455556666}";

// Registrations belong to the process, so they are dropped after each test, even one that an
// ASSERT ended early. Otherwise a library registered in one test would serve the next.
struct EngineFixture : testing::Test {
    ~EngineFixture() override { ClearEngineLibraries(); }
};

// Turns the outcome of a creation into text that can be compared: the exception's message, or
// "created". The new object is a temporary and is gone by the end of its statement. An exception
// of a type other than EOleSysError passes through and fails the calling test.
std::string CreateFailure(const std::string& clsid)
{
    try {
        CoKoruCoil::Create(clsid);
    } catch (const EOleSysError& e) {
        return e.what();
    }
    return "created";
}

TEST_F(EngineFixture, BuiltInEngineIsCreatedByDefault)
{
    TKoruCoil coil = CoKoruCoil::Create();
    ASSERT_TRUE(coil);
    EXPECT_FALSE(coil.Get_CoilModel().Wide().empty());
    coil.Calculate();
    EXPECT_EQ(coil.Get_CalcError(), 0);
    EXPECT_GT(coil.Get_Qt(), 0.0);
}

TEST_F(EngineFixture, CreationFailuresNameTheClassId)
{
    EXPECT_EQ(CreateFailure(Unregistered), "Class not registered, ClassID: " + Unregistered);
    EXPECT_EQ(CreateFailure("not-a-guid"), "Invalid class string, ClassID: not-a-guid");

    // Registering a path does not open it: the missing file shows only when Create needs the
    // library. A second registration under the same id, as below, replaces the first.
    RegisterEngineLibrary(Unregistered, "/nonexistent/libengine.so");
    const std::string text = CreateFailure(Unregistered);
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test. The rest of the loader's message is left open because its wording belongs to the C
    // library.
    EXPECT_EQ(text.rfind("/nonexistent/libengine.so: cannot open shared object file", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(", ClassID: " + Unregistered)) << text;

    // A library that serves another class refuses this one.
    RegisterEngineLibrary(Unregistered, SimLibrary);
    EXPECT_EQ(CreateFailure(Unregistered), "ClassFactory cannot supply requested class, ClassID: " + Unregistered);
}

// Sets an environment variable for the length of a test.
struct TEnv {
    // The pointer is kept, not the text, so the name must outlive the object, as a literal does.
    const char* Name;
    TEnv(const char* name, const char* value) : Name(name) { setenv(name, value, 1); }
    // The variable is removed, not set back to an earlier value.
    ~TEnv() { unsetenv(Name); }
    // A copy would remove the variable at its own end while the original still relied on it.
    TEnv(const TEnv&) = delete;
    TEnv& operator=(const TEnv&) = delete;
};

TEST_F(EngineFixture, EveryCreationFailureHasAReason)
{
    RegisterEngineLibrary(Unregistered, TestLibrary);
    // The eight-digit values are result codes in hex that the library is to return. 8004D00A has
    // no text of its own, so the message falls back to the number.
    struct Case {
        const char* variable;
        const char* value;
        std::string reason;
    } cases[] = {
        {"KORU_TEST_ENGINE_CLASS", "nofactory", TestLibrary + ": DllGetClassObject reported success but gave no class factory"},
        {"KORU_TEST_ENGINE_CLASS", "80070005", "Access is denied"},
        {"KORU_TEST_ENGINE_CLASS", "80040111", "ClassFactory cannot supply requested class"},
        {"KORU_TEST_ENGINE_CLASS", "8004D00A", "OLE error 8004D00A"},
        {"KORU_TEST_ENGINE_CREATE", "8007000E", "Not enough storage is available to complete this operation"},
        {"KORU_TEST_ENGINE_CREATE", "800401F9", "Error in the DLL"},
        {"KORU_TEST_ENGINE_NO_INTERFACE", "1", "No such interface supported"},
    };
    for (const auto& c : cases) {
        // Lives for one turn of the loop, so each fault acts alone; a class fault left set would
        // hide the creation faults after it. The library is registered only once, so it has to
        // heed the variables at each creation.
        const TEnv env(c.variable, c.value);
        EXPECT_EQ(CreateFailure(Unregistered), c.reason + ", ClassID: " + Unregistered) << c.variable << "=" << c.value;
    }
    // Unharmed, the test engine is created.
    EXPECT_EQ(CreateFailure(Unregistered), "created");
}

TEST(ComText, CommonCodesHaveTheirUsualTextsAndOthersShowInHex)
{
    // The texts Windows gives for these codes, which the other platforms have no catalogue for.
    struct Case {
        // The last two codes in the table are cast from unsigned because their top bit is set,
        // which puts them beyond the positive range of a signed 32-bit value. Their text must
        // still show eight hex digits without a sign.
        HRESULT code;
        const char* text;
    } cases[] = {
        {E_NOINTERFACE, "No such interface supported"},
        {E_ACCESSDENIED, "Access is denied"},
        {E_OUTOFMEMORY, "Not enough storage is available to complete this operation"},
        {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {E_POINTER, "Invalid pointer"},
        {E_INVALIDARG, "The parameter is incorrect"},
        {E_FAIL, "Unspecified error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_NOTIMPL, "Not implemented"},
        {CO_E_ERRORINDLL, "Error in the DLL"},
        {CO_E_CLASSSTRING, "Invalid class string"},
        {static_cast<HRESULT>(0x8004D00Au), "OLE error 8004D00A"},
        {static_cast<HRESULT>(0xC0000005u), "OLE error C0000005"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SysErrorMessage(c.code), c.text) << std::hex << c.code;
}

TEST_F(EngineFixture, ThreadingModelOfEachKindOfRegistration)
{
    // The built-in engine, as the start-up registers it.
    EXPECT_EQ(EngineThreadingModel(KoruSimClassId()), "Both");
    EXPECT_TRUE(EngineAllowsThreads(KoruSimClassId()));
    // Unlike Create, the query does not throw for an unknown or malformed id; it answers with an
    // empty model.
    EXPECT_EQ(EngineThreadingModel(Unregistered), "");
    EXPECT_FALSE(EngineAllowsThreads(Unregistered));
    EXPECT_EQ(EngineThreadingModel("not-a-guid"), "");

    // A library registered for the process speaks for itself, also over the built-in engine.
    struct Case {
        const char* model;
        bool threads;
    } cases[] = {{"", false}, {"Apartment", false}, {"Free", true}, {"Both", true}, {"Neutral", true}, {"both", true}};
    for (const std::string& clsid : {Unregistered, KoruSimClassId()}) {
        for (const auto& c : cases) {
            // Each registration replaces the one before it for that id. The model comes back as it
            // was spelled, "both" staying lower case, while the check for threads ignores case.
            RegisterEngineLibrary(clsid, TestLibrary, c.model);
            EXPECT_EQ(EngineThreadingModel(clsid), c.model) << clsid << " " << c.model;
            EXPECT_EQ(EngineAllowsThreads(clsid), c.threads) << clsid << " " << c.model;
        }
    }
}

TEST(ThreadingModels, WhichAllowThreads)
{
    // An unrecognised name gives an empty canonical form and no threads. Case is forgiven but
    // blanks are not: "FREE" becomes "Free", while "Both " with its trailing blank is refused.
    struct Case {
        const char* model;
        const char* canonical;
        bool threads;
    } cases[] = {
        {"Apartment", "Apartment", false}, {"apartment", "Apartment", false}, {"Free", "Free", true},
        {"FREE", "Free", true},            {"Both", "Both", true},            {"Neutral", "Neutral", true},
        {"", "", false},                   {"Single", "", false},             {"Both ", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanonicalThreadingModel(c.model), c.canonical) << "\"" << c.model << "\"";
        EXPECT_EQ(ThreadingModelAllowsThreads(c.model), c.threads) << "\"" << c.model << "\"";
    }
}

TEST_F(EngineFixture, TestEngineObjectsAreIndependentOnTheirOwnThreads)
{
    // Each thread drives its own object over the same points; a failure chosen by grid point hits
    // every object at that point and no other.
    RegisterEngineLibrary(Unregistered, TestLibrary, "Free");
    // Both variables are set before the first thread starts and removed after the last has been
    // joined, because changing the environment while another thread reads it is a data race.
    const TEnv fail("KORU_TEST_ENGINE_FAIL", "Get_Qt");
    const TEnv when("KORU_TEST_ENGINE_FAIL_WHEN", "DBi=30");
    constexpr int Threads = 4;
    // Each thread writes only its own element and the vector keeps its size, so no lock is needed.
    // The texts are read after the joins.
    std::vector<std::string> outcomes(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is captured by value because the loop goes on changing it; what is
        // captured by reference lives until after the joins.
        workers.emplace_back([&, t] {
            // An exception that left the thread function would end the whole process, so it is
            // kept as the outcome.
            try {
                TKoruCoil coil = CoKoruCoil::Create(Unregistered);
                std::string seen;
                for (int i = 0; i < 200; ++i) {
                    // The velocity differs between threads, so state shared between objects would
                    // show up as another thread's capacity. For thread 0 at DBi 10 the expected
                    // value is 0.6 × 1 × 5 = 3.
                    coil.Set_Vfi(1 + t);
                    coil.Set_DBi(i % 40);
                    coil.Calculate();
                    try {
                        const double qt = coil.Get_Qt();
                        // ma (DBi - te) with ma 0.6 Vfi and te 5, worked out by hand.
                        if (qt != 0.6 * (1 + t) * (i % 40 - 5))
                            seen += "wrong Qt at " + std::to_string(i) + "; ";
                    } catch (const EOleException& e) {
                        // DBi is 30 at i = 30, 70, 110, 150 and 190, where the failure is
                        // accepted. Elsewhere it is recorded and the loop goes on with the same
                        // object, which must still work after a failed call.
                        if (i % 40 != 30)
                            seen += std::string("failed at ") + std::to_string(i) + ": " + e.what() + "; ";
                    }
                }
                outcomes[t] = seen;
            } catch (const std::exception& e) {
                outcomes[t] = e.what();
            }
        });
    }
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(outcomes[t], "") << "thread " << t;
}

TEST_F(EngineFixture, RegisteredLibraryServesTheEngine)
{
    RegisterEngineLibrary(KoruSimClassId(), SimLibrary);
    TKoruCoil coil = CoKoruCoil::Create(KoruSimClassId());
    // With RTLD_NOLOAD, dlopen only finds a library that is already loaded. The check is needed
    // because the built-in engine has the same id and could have served the calls unnoticed.
    EXPECT_NE(dlopen(SimLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was not loaded";
    coil.Set_Vfi(2.5);
    coil.Calculate();
    EXPECT_GT(coil.Get_Qt(), 0.0);
    // The engine's own description crosses the library boundary.
    try {
        coil.Set_CoilModel(TBStr(L"No Such Coil"));
        ADD_FAILURE() << "an unknown model was accepted";
    } catch (const EOleException& e) {
        EXPECT_STREQ(e.what(), "Unknown coil model \"No Such Coil\"");
    }
}

TEST_F(EngineFixture, ModelSelection)
{
    TKoruCoil coil = CoKoruCoil::Create();
    const TBStr first = coil.Get_CoilModel();
    coil.Set_CoilModel(first);
    EXPECT_EQ(coil.Get_CoilModel().Wide(), first.Wide());
    EXPECT_THROW(coil.Set_CoilModel(TBStr(L"")), EOleException);
    EXPECT_EQ(coil.Get_CoilModel().Wide(), first.Wide()) << "a refused name changed the model";
}

TEST_F(EngineFixture, MeaninglessInputsFlagAnErrorWithFiniteOutputs)
{
    // No air flow, backward flow, a wet bulb above the dry bulb, suction warmer than the air, and
    // a NaN. One object takes them in turn with all four inputs set anew. Calculate reports
    // through the error code rather than by throwing, so the outputs can still be read.
    struct Case {
        double vf, db, wb, te;
    } cases[] = {{0, 27, 19, 5}, {-1, 27, 19, 5}, {2.5, 20, 22, 5}, {2.5, 10, 8, 12}, {NAN, 27, 19, 5}};
    TKoruCoil coil = CoKoruCoil::Create();
    for (const auto& c : cases) {
        coil.Set_Vfi(c.vf);
        coil.Set_DBi(c.db);
        coil.Set_WBi(c.wb);
        coil.Set_te(c.te);
        coil.Calculate();
        EXPECT_NE(coil.Get_CalcError(), 0) << c.vf << " " << c.db << " " << c.wb << " " << c.te;
        for (double v : {coil.Get_ma(), coil.Get_Qai(), coil.Get_Qt(), coil.Get_Qs(), coil.Get_DBo(), coil.Get_WBo()})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(EngineWrapper, FailureWithoutDescriptionUsesTheSystemText)
{
    // Declared before the wrapper so that it is destroyed after it: the wrapper holds its address
    // until the end of the test.
    TFakeCoil fake;
    // Without a description the message has to come from the result code, here E_FAIL.
    fake.FailDescription.clear();
    fake.FailCall = "Get_Qt";
    TKoruCoil coil = TFakeCoil::Wrap(&fake);
    try {
        coil.Get_Qt();
        ADD_FAILURE() << "no exception";
    } catch (const EOleSysError& e) {
        EXPECT_STREQ(e.what(), "Unspecified error");
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
    }
}

TEST(EngineWrapper, WideTextRoundTrips)
{
    const std::string texts[] = {"", "KC-4R-1000", "Kühler °C ≤ 5", "\xF0\x9F\x8C\xA1 emoji"};
    for (const auto& t : texts)
        EXPECT_EQ(WideToUtf8(Utf8ToWide(t)), t);
    // C3 opens a two-byte sequence, but a space follows, so that byte alone becomes U+FFFD, which
    // is EF BF BD in UTF-8. The space is kept.
    EXPECT_EQ(WideToUtf8(Utf8ToWide("bad \xC3 end")), "bad \xEF\xBF\xBD end");

    GUID g{};
    ASSERT_TRUE(ParseGuid("{9e3f6a51-2c4b-4d8e-a7f0-5b1c3d2e4f60}", g));
    EXPECT_TRUE(g == IID_IKoruCoil);
    EXPECT_EQ(GuidToString(g), "{9E3F6A51-2C4B-4D8E-A7F0-5B1C3D2E4F60}");
    // One digit too few here, and in the next check the right length with a letter that is no hex
    // digit.
    EXPECT_FALSE(ParseGuid("{9e3f6a51-2c4b-4d8e-a7f0-5b1c3d2e4f6}", g));
    EXPECT_FALSE(ParseGuid("{9e3f6a51-2c4b-4d8e-a7f0-5b1c3d2e4f6x}", g));
}

} // namespace
