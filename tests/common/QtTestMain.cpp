#include "engine/SimEngine.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <objbase.h>
#endif

// Tests never touch the user's real settings or display: gtest_discover_tests runs this binary
// at build time without CTest's environment, so the main sets everything up itself. (On Windows
// the settings are the registry of the Wine prefix the tests run in.)
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configDir(QDir::tempPath() + "/koru-test-config-XXXXXX");
    QTemporaryDir runtimeDir(QDir::tempPath() + "/koru-test-runtime-XXXXXX");
    QTemporaryDir stateDir(QDir::tempPath() + "/koru-test-state-XXXXXX"); // recovery copies
    qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", stateDir.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    // The program's one thread is a COM apartment, as the window's is.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
#endif
    RegisterSimEngine(); // as the programs do at start-up
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
