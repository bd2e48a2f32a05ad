// settings-probe KEY SECTION NAME=VALUE...: writes the values into the user's settings file in one save, as a
// window does at close. Exit 0 when saved; 1 with the store's message on standard error.
#include "support/RegistryIni.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: settings-probe KEY SECTION NAME=VALUE...\n");
        return 2;
    }
    try {
        TRegistryIniFile store(QString::fromLocal8Bit(argv[1]));
        for (int i = 3; i < argc; ++i) {
            const QString pair = QString::fromLocal8Bit(argv[i]);
            store.WriteString(QString::fromLocal8Bit(argv[2]), pair.section('=', 0, 0), pair.section('=', 1));
        }
        store.UpdateFile();
    } catch (const ERegistryIniError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
