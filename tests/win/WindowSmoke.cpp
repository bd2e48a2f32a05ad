// The window on Windows' own platform plugin, as a user starts it: Connect, Loop, and a picture of
// the screen with the window in its Windows frame. scripts/windows.sh runs it under Wine on an X
// server. Exit 0 when the run wrote every point of the default sweep and the picture was saved.
//   koru-window-smoke SCREENSHOT.png
#include "engine/SimEngine.h"
#include "study/LoopVariables.h"
#include "study/WorkerThreads.h"
#include "window/CtrlMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: koru-window-smoke SCREENSHOT.png\n");
        return 2;
    }
    const TComApartment apartment;
    RegisterSimEngine();
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("windows")) {
        std::fprintf(stderr, "the platform plugin is %s, not windows\n", qPrintable(QGuiApplication::platformName()));
        return 1;
    }

    auto form = std::make_unique<TControlForm>();
    ControlForm = form.get();
    form->move(40, 30);
    form->show();
    form->activateWindow();
    // Wine's desktop window reports no exposure to Qt; the picture shows whether it was drawn.
    QTest::qWait(2000);
    if (!form->isVisible()) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    QTest::mouseClick(form->ConnectBtn, Qt::LeftButton);
    if (!form->Coil()) {
        std::fprintf(stderr, "Connect made no engine: %s\n", qPrintable(form->StatusText()));
        return 1;
    }
    const QString file = form->DataFileName();
    QFile::remove(file);
    QTest::mouseClick(form->LoopBtn, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while (form->Running() && waited.elapsed() < 120000)
        QTest::qWait(50);
    QTest::qWait(500); // the finished state drawn
    const std::int64_t points = form->Run().PointsDone();
    if (form->Running()) {
        std::fprintf(stderr, "the run had not ended after two minutes\n");
        return 1;
    }
    const QPixmap shot = form->screen()->grabWindow(0);
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "the screenshot could not be saved to %s\n", argv[1]);
        return 1;
    }
    std::printf("window smoke: the windows platform plugin, Connect and Loop wrote %lld points to %s; "
                "status \"%s\"; screenshot %dx%d\n",
                static_cast<long long>(points), qPrintable(file), qPrintable(form->StatusText()),
                shot.width(), shot.height());
    return points == form->Run().PointCount() && points > 0 && QFile::exists(file) ? 0 : 1;
}
