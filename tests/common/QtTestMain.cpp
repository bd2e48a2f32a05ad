#include "engine/SimEngine.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

// Tests never touch the user's real settings or display: gtest_discover_tests runs this binary
// at build time without CTest's environment, so the main sets everything up itself.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir configDir(QDir::tempPath() + "/koru-test-config-XXXXXX");
    QTemporaryDir runtimeDir(QDir::tempPath() + "/koru-test-runtime-XXXXXX");
    QTemporaryDir stateDir(QDir::tempPath() + "/koru-test-state-XXXXXX"); // recovery copies
    setenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit().constData(), 1);
    setenv("XDG_STATE_HOME", stateDir.path().toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 1);
    QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    testing::InitGoogleTest(&argc, argv);
    RegisterSimEngine(); // as the programs do at start-up
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
