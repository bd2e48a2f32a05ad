#pragma once
// A fresh settings folder for one test: the user's and the machine's configuration folders point
// into a temporary folder until the test ends. On Windows the settings are the registry of the
// Wine prefix the tests run in: the program's key is emptied before and after the test, and the
// tests that use it run one at a time (koru_add_test).
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <optional>

class TFreshSettings {
public:
#ifdef _WIN32
    TFreshSettings() { EraseMakerKey(); }
    ~TFreshSettings() { EraseMakerKey(); }
#else
    TFreshSettings()
    {
        Save("XDG_CONFIG_HOME", FOldHome);
        Save("XDG_CONFIG_DIRS", FOldDirs);
        setenv("XDG_CONFIG_HOME", (FDir / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (FDir / "system").c_str(), 1);
    }
    ~TFreshSettings()
    {
        Restore("XDG_CONFIG_HOME", FOldHome);
        Restore("XDG_CONFIG_DIRS", FOldDirs);
    }
#endif
    TFreshSettings(const TFreshSettings&) = delete;
    TFreshSettings& operator=(const TFreshSettings&) = delete;

    QString UserFile() const { return QString::fromStdString(FDir / "config") + "/Corvane/CurrentUser.ini"; }
    QString MachineFile() const { return QString::fromStdString(FDir / "system") + "/Corvane/LocalMachine.ini"; }
    QString Folder() const { return QString::fromStdString(FDir.Path().string()); }

    static void Write(const QString& fileName, const QByteArray& text)
    {
        QDir().mkpath(fileName.left(fileName.lastIndexOf('/')));
        QFile file(fileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }
    static QByteArray Read(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
#ifdef _WIN32
    static void EraseMakerKey() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Corvane"); }
#else
    static void Save(const char* name, std::optional<std::string>& old)
    {
        if (const char* value = std::getenv(name))
            old = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& old)
    {
        if (old)
            setenv(name, old->c_str(), 1);
        else
            unsetenv(name);
    }
#endif

    TTempDir FDir;
    std::optional<std::string> FOldHome, FOldDirs;
};
