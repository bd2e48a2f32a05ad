#include "engine/ComCreate.h"
#include "engine/KoruCoil.h"
#include "engine/WideText.h"

#include "FakeCoil.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::string SimLibrary = std::string(KORU_LIB_DIR) + "/libkoru_sim_engine.so";
const std::string Unregistered = "{00000000-1111-2222-3333-444455556666}";

struct EngineFixture : testing::Test {
    ~EngineFixture() override { ClearEngineLibraries(); }
};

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

    RegisterEngineLibrary(Unregistered, "/nonexistent/libengine.so");
    const std::string text = CreateFailure(Unregistered);
    EXPECT_EQ(text.rfind("/nonexistent/libengine.so: cannot open shared object file", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(", ClassID: " + Unregistered)) << text;

    // A library that serves another class refuses this one.
    RegisterEngineLibrary(Unregistered, SimLibrary);
    EXPECT_EQ(CreateFailure(Unregistered), "ClassFactory cannot supply requested class, ClassID: " + Unregistered);
}

TEST_F(EngineFixture, RegisteredLibraryServesTheEngine)
{
    RegisterEngineLibrary(KoruSimClassId(), SimLibrary);
    TKoruCoil coil = CoKoruCoil::Create(KoruSimClassId());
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
    TFakeCoil fake;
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
    EXPECT_EQ(WideToUtf8(Utf8ToWide("bad \xC3 end")), "bad \xEF\xBF\xBD end");

    GUID g{};
    ASSERT_TRUE(ParseGuid("{9e3f6a51-2c4b-4d8e-a7f0-5b1c3d2e4f60}", g));
    EXPECT_TRUE(g == IID_IKoruCoil);
    EXPECT_EQ(GuidToString(g), "{9E3F6A51-2C4B-4D8E-A7F0-5B1C3D2E4F60}");
    EXPECT_FALSE(ParseGuid("{9e3f6a51-2c4b-4d8e-a7f0-5b1c3d2e4f6}", g));
    EXPECT_FALSE(ParseGuid("{9e3f6a51-2c4b-4d8e-a7f0-5b1c3d2e4f6x}", g));
}

} // namespace
