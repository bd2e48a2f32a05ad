/*
 * Checks how engine libraries are registered by class id in the settings files, how a user's
 * registration stands before the machine's, and how engine creation finds the library. Each test
 * makes a TFreshSettings first, and the registrations that follow are looked up in its user and
 * machine files. Tests that create engines or ask for threading through the engine layer must
 * install the lookup first, and take it out again at the end because it outlives the test.
 */
#include "FreshSettings.h"

#include "engine/ComCreate.h"
#include "engine/KoruCoil.h"
#include "engine/Koru_TLB.h"
#include "support/EngineRegistry.h"
#include "support/RegistryIni.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Upper case and in braces, the form used in the stored key; the tests derive the other spellings
// from it.
const QString Clsid = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");

} // namespace

TEST(EngineRegistryTest, RegistrationLivesWhereTheComRuntimeKeepsIt)
{
    TFreshSettings fresh;
    RegisterEngine(Clsid.toLower(), "/opt/engines/libcoil.so");
    // Reads the file directly, so that the place and the upper-case key are checked without help
    // from the code under test, even though the id was registered in lower case.
    const QSettings raw(fresh.UserFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Software/Classes/CLSID/" + Clsid + "/InprocServer32").toString(), "/opt/engines/libcoil.so");

    // The last spelling is the 36 characters between the braces.
    for (const QString& spelling : {Clsid, Clsid.toLower(), Clsid.mid(1, 36)})
        EXPECT_EQ(RegisteredEngine(spelling), "/opt/engines/libcoil.so") << spelling.toStdString();
    // An unknown class and a malformed one both read as empty; only registering and unregistering
    // throw on a malformed id.
    EXPECT_EQ(RegisteredEngine("{00000000-0000-0000-0000-000000000000}"), "");
    EXPECT_EQ(RegisteredEngine("not a class"), "");

    UnregisterEngine(Clsid);
    EXPECT_EQ(RegisteredEngine(Clsid), "");
    // The section of the class has to go too, not just the library value in it.
    EXPECT_FALSE(TRegistryIniFile("Software\\Classes\\CLSID").SectionExists(Clsid));
    EXPECT_NO_THROW(UnregisterEngine(Clsid));
}

TEST(EngineRegistryTest, UserRegistrationComesBeforeTheMachines)
{
    TFreshSettings fresh;
    // Written by hand, since RegisterEngine writes to the user's file.
    TFreshSettings::Write(fresh.MachineFile(), "[Software]\nClasses\\CLSID\\" + Clsid.toLatin1() +
                                                   "\\InprocServer32=/usr/lib/koru/libcoil.so\n");
    EXPECT_EQ(RegisteredEngine(Clsid), "/usr/lib/koru/libcoil.so");
    RegisterEngine(Clsid, "/home/ana/libcoil.so");
    EXPECT_EQ(RegisteredEngine(Clsid), "/home/ana/libcoil.so");
    // Removes the user's entry only, which lets the machine's show through again.
    UnregisterEngine(Clsid);
    EXPECT_EQ(RegisteredEngine(Clsid), "/usr/lib/koru/libcoil.so");
}

TEST(EngineRegistryTest, BadRegistrationsAreRefused)
{
    TFreshSettings fresh;
    EXPECT_THROW(RegisterEngine("{0A1B2C3D}", "/opt/libcoil.so"), std::invalid_argument);
    EXPECT_THROW(RegisterEngine(Clsid, "  "), std::invalid_argument);
    EXPECT_THROW(UnregisterEngine("coil"), std::invalid_argument);
    // Refusals come before any write, so the file has not even been created.
    EXPECT_FALSE(QFile::exists(fresh.UserFile()));

    RegisterEngine(Clsid, "engines/libcoil.so"); // relative to where it was registered
    EXPECT_EQ(RegisteredEngine(Clsid), QDir::current().absoluteFilePath("engines/libcoil.so"));
    RegisterEngine(Clsid, "libcoil.so"); // a bare name: the loader's search path
    EXPECT_EQ(RegisteredEngine(Clsid), "libcoil.so");
}

TEST(EngineRegistryTest, ThreadingModelIsPartOfTheRegistration)
{
    TFreshSettings fresh;
    InstallEngineLookup();
    const std::string clsid = Clsid.toStdString();

    RegisterEngine(Clsid, "/opt/engines/libcoil.so", "free");
    const QSettings raw(fresh.UserFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Software/Classes/CLSID/" + Clsid + "/InprocServer32/ThreadingModel").toString(), "Free");
    EXPECT_EQ(RegisteredThreadingModel(Clsid), "Free");
    EXPECT_EQ(EngineThreadingModel(clsid), "Free");
    EXPECT_TRUE(EngineAllowsThreads(clsid));

    // Registered again without one, the library declares none: one thread.
    RegisterEngine(Clsid, "/opt/engines/libcoil.so");
    // The "Free" from the first registration must not survive the second, or a library that
    // declares nothing would be run on several threads.
    EXPECT_EQ(RegisteredThreadingModel(Clsid), "");
    EXPECT_FALSE(EngineAllowsThreads(clsid));

    // The machine's registration declares its own; the user's, when there, wins whole.
    UnregisterEngine(Clsid);
    TFreshSettings::Write(fresh.MachineFile(), "[Software]\nClasses\\CLSID\\" + Clsid.toLatin1() +
                                                   "\\InprocServer32=/usr/lib/koru/libcoil.so\n" +
                                                   "Classes\\CLSID\\" + Clsid.toLatin1() +
                                                   "\\InprocServer32\\ThreadingModel=Both\n");
    EXPECT_EQ(EngineThreadingModel(clsid), "Both");
    RegisterEngine(Clsid, "/home/ana/libcoil.so", "Apartment");
    EXPECT_EQ(EngineThreadingModel(clsid), "Apartment");

    EXPECT_THROW(RegisterEngine(Clsid, "/opt/libcoil.so", "Single"), std::invalid_argument);
    // The model is checked before the path is stored; otherwise half of the refused registration
    // would remain.
    EXPECT_EQ(RegisteredEngine(Clsid), "/home/ana/libcoil.so") << "a refused registration changed the old one";
    SetEngineLookup(nullptr);
}

TEST(EngineRegistryTest, EngineCreationFindsTheRegisteredLibrary)
{
    TFreshSettings fresh;
    InstallEngineLookup();
    const std::string sim = KoruSimClassId();
    void* coil = nullptr;
    std::string error;

    // A registration wins over the built-in engine: a missing library is reported as such.
    RegisterEngine(QString::fromStdString(sim), "/nonexistent/libcoil.so");
    // No falling back to the built-in engine when the registered library is missing, and the error
    // names the path.
    EXPECT_EQ(KoruCreateInstance(sim, IID_IKoruCoil, &coil, error), CO_E_DLLNOTFOUND);
    EXPECT_NE(error.find("/nonexistent/libcoil.so"), std::string::npos) << error;

    const std::string library = KORU_LIB_DIR "/libkoru_sim_engine.so";
    RegisterEngine(QString::fromStdString(sim), QString::fromStdString(library));
    ASSERT_EQ(KoruCreateInstance(sim, IID_IKoruCoil, &coil, error), S_OK) << error;
    ASSERT_NE(coil, nullptr);
    // The pointer came back with a reference that belongs to the caller.
    static_cast<IKoruCoil*>(coil)->Release();
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is already in the process,
    // which proves that the engine came from it.
    void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    // A successful dlopen adds a reference even with RTLD_NOLOAD, so it has to be given back.
    if (loaded)
        dlclose(loaded);
    SetEngineLookup(nullptr);
}
