// KoruControl start-up: maker information, the application, the main window, the hidden editor.
#include "editor/TxIniPad.h"
#include "engine/SimEngine.h"
#include "support/EngineRegistry.h"
#include "support/FormPlacement.h"
#include "support/MakerInfo.h"
#include "sweep/CtrlMain.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char** argv)
{
    InitMakerInfo();
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("KoruControl"));
        RegisterSimEngine();
        InstallEngineLookup();

        auto control = std::make_unique<TControlForm>();
        ControlForm = control.get();
        auto editor = std::make_unique<TIniPadForm>();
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
