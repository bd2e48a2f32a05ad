// KoruControl start-up: the command line, maker information, the application, the main window,
// the hidden editor.
#include "editor/TxIniPad.h"
#include "engine/SimEngine.h"
#include "support/EngineRegistry.h"
#include "support/FormPlacement.h"
#include "support/MakerInfo.h"
#include "support/ProcessSignals.h"
#include "study/WorkerThreads.h"
#include "window/CtrlMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QTimer>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A Windows program with a window of its own has no console: what it prints for --help,
// --version or a wrong option goes to the console it was started from, where there is one and
// standard output is not already a file or a pipe.
void UseParentConsole()
{
#ifdef _WIN32
    const bool redirected = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    if (!redirected && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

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

// QApplication's own options, which it takes out of argv as it is made: those of QGuiApplication,
// QApplication and the X11 platform in Qt 6. Qt has no way to list them without making the
// application, and making it needs a display, so they are written out here: the command line can
// then be judged, and --help, --version or a wrong option answered, where no display is. A name
// here that the platform in use does not take is left to the second look, once the application
// is made.
struct TQtOption {
    const char* Name;
    bool TakesValue;
    bool ValueAfterEquals; // also NAME=VALUE in one word
};
constexpr TQtOption QtOptions[] = {
    {"platform", true, false},  {"platformpluginpath", true, false}, {"platformtheme", true, false},
    {"plugin", true, false},    {"qwindowgeometry", true, false},    {"qwindowtitle", true, false},
    {"qwindowicon", true, false}, {"session", true, false},          {"reverse", false, false},
    {"testability", false, false}, {"qmljsdebugger", false, true},   {"style", true, true},
    {"stylesheet", true, true}, {"widgetcount", false, false},       {"qdevel", false, false},
    {"qdebug", false, false},   {"display", true, false},            {"name", true, false},
    {"visual", true, false},    {"geometry", true, false},           {"title", true, false},
    {"icon", true, false},      {"nograb", false, false},            {"dograb", false, false},
};

// The arguments without Qt's own options and their values; Qt takes "--NAME" as "-NAME", and
// looks for its options past a "--" too.
QStringList WithoutQtOptions(int argc, char** argv)
{
    QStringList rest;
    if (argc > 0)
        rest << QString::fromLocal8Bit(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const TQtOption* found = nullptr;
        bool valueJoined = false;
        if (a[0] == '-') {
            const char* name = a[1] == '-' ? a + 2 : a + 1;
            for (const TQtOption& option : QtOptions) {
                const std::size_t length = std::strlen(option.Name);
                if (std::strncmp(name, option.Name, length) != 0)
                    continue;
                if (name[length] == '\0' && (option.TakesValue || !option.ValueAfterEquals)) {
                    found = &option;
                    break;
                }
                if (name[length] == '=' && option.ValueAfterEquals) {
                    found = &option;
                    valueJoined = true;
                    break;
                }
            }
        }
        if (!found)
            rest << QString::fromLocal8Bit(a);
        else if (found->TakesValue && !valueJoined)
            ++i;
    }
    return rest;
}

// Printed here, not by showHelp and showVersion: on Windows those put up a message box when the
// program has no console, and a window program never has one.
[[noreturn]] void PrintAndExit(const QString& text)
{
    std::fputs(qPrintable(text), stdout);
    std::fflush(stdout);
    std::exit(0);
}

// Exits when the command line asks for help or the version (0) or is wrong (2).
void ParseOrExit(QCommandLineParser& parser, const QStringList& arguments)
{
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        PrintAndExit(parser.helpText());
    if (parser.isSet(QStringLiteral("version")))
        PrintAndExit(QCoreApplication::applicationName() + QLatin1Char(' ') +
                     QCoreApplication::applicationVersion() + QLatin1Char('\n'));
    if (!parsed) {
        std::fprintf(stderr, "KoruControl: %s\nTry 'KoruControl --help' for more information.\n",
                     qPrintable(parser.errorText()));
        std::exit(2);
    }
}

// Answers --help, --version and a wrong option before any window system is needed, so that they
// work over ssh, in a script, or where no display is.
void AnswerWithoutDisplay(int argc, char** argv)
{
    const QStringList arguments = WithoutQtOptions(argc, argv);
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    const bool parsed = parser.parse(arguments);
    if (parsed && !parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("help-all")) &&
        !parser.isSet(QStringLiteral("version")))
        return;
    // The help text names the program as the application gives it.
    QCoreApplication app(argc, argv);
    ParseOrExit(parser, arguments);
}

} // namespace

int main(int argc, char** argv)
{
    SetUpProcessSignals();
    UseParentConsole();
    AnswerWithoutDisplay(argc, argv);

    InitMakerInfo();
    int result = 0;
    {
        // The engine is created and called on this thread: on Windows a COM apartment.
        const TComApartment apartment;
        // QApplication takes its own options (-platform, -style...) out of the arguments first;
        // what the platform in use does not take is refused here.
        QApplication app(argc, argv);
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        ParseOrExit(parser, QCoreApplication::arguments());
        RegisterSimEngine();
#ifndef _WIN32
        // On Windows the engine is found through COM's own registrations, as koru-sweep.exe finds it.
        InstallEngineLookup();
#endif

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
