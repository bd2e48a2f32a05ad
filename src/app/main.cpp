// KoruControl start-up: the command line, maker information, the application, the main window,
// the hidden editor.
#include "editor/TxIniPad.h"
#include "engine/SimEngine.h"
#include "support/EngineRegistry.h"
#include "support/FormPlacement.h"
#include "support/MakerInfo.h"
#include "support/ProcessSignals.h"
#include "window/CtrlMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void DescribeCommandLine(QCommandLineParser& parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("KoruControl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORU_VERSION));
    parser.setApplicationDescription(QStringLiteral(
        "Runs grid sweeps of a cooling-coil rating engine, and views, edits and plots the results."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A settings or results file to open in the editor."),
                                 QStringLiteral("[FILE]"));
}

// --help and --version are answered without a window system, so that they work over ssh or in a
// script; only the exact option names count, up to a "--".
bool AsksForInformation(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0)
            return false;
        for (const char* name : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(a, name) == 0)
                return true;
    }
    return false;
}

// Exits when the command line asks for help or the version (0) or is wrong (2).
void ParseOrExit(QCommandLineParser& parser)
{
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parsed) {
        std::fprintf(stderr, "KoruControl: %s\nTry 'KoruControl --help' for more information.\n",
                     qPrintable(parser.errorText()));
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    SetUpProcessSignals();
    if (AsksForInformation(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        ParseOrExit(parser);
    }

    InitMakerInfo();
    int result = 0;
    {
        // QApplication takes its own options (-platform, -style...) out of the arguments first.
        QApplication app(argc, argv);
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        ParseOrExit(parser);
        RegisterSimEngine();
        InstallEngineLookup();

        auto control = std::make_unique<TControlForm>();
        ControlForm = control.get();
        auto editor = std::make_unique<TIniPadForm>(parser.positionalArguments(),
                                                    [](QDialog& dialog) { return dialog.exec(); });
        IniPadForm = editor.get();

        editor->ShowWithCommandLineFile(*control);
        QTimer::singleShot(0, control.get(), [&control] { ReportInterruptedSettingsSave(control.get()); });
        result = QApplication::exec();

        IniPadForm = nullptr;
        editor.reset();
        control.reset();
    }
    DoneMakerInfo();
    return result;
}
