#include "BuildVersion.h"
#include "CaptionCheck.h"
#include "DiagnosticHooks.h"
#include "GuardedApplication.h"
#include "LiftGlobal.h"
#include "MemoryReturn.h"
#include "ProgramPaths.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_TFrmMain.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPixmapCache>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int pixmapCacheKb = 2048;

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void savePage(TFrmMain& window, QWidget* page, const QString& path)
{
    window.ui()->PgCtrlMain->setCurrentWidget(page);
    QCoreApplication::processEvents();
    if (!window.grab().save(path))
        std::fprintf(stderr, "Movexa: cannot write %s\n", qPrintable(path));
}

// --screenshot FILE: the calls page as it stands when the program is stopped (the demo shows
// what came in), and beside it FILE-hardware.png with the lines and their states.
void saveCallsPage(TFrmMain& window, const QString& path)
{
    savePage(window, window.ui()->TaShtCall, path);
    window.ui()->PgCtrlSettings->setCurrentWidget(window.ui()->TaShtHardware);
    const QFileInfo file(path);
    savePage(window, window.ui()->TaShtSettings,
             file.path() + QLatin1Char('/') + file.completeBaseName() +
                 QStringLiteral("-hardware.png"));
}

// Ctrl+C or a service stop closes the window the normal way, so that the closing event is
// logged like a close by the operator; a logged-in user does not hold it open.
void closeOnTerminationSignal(TFrmMain& window, const QString& screenshotPath)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, screenshotPath] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        if (!screenshotPath.isEmpty())
            saveCallsPage(window, screenshotPath);
        window.StopFromOutside();
        QApplication::quit();
    });
    std::signal(SIGINT, onTerminationSignal);
    std::signal(SIGTERM, onTerminationSignal);
}
} // namespace

int main(int argc, char* argv[])
{
    if (BuildVersion::printIfAsked(argc, argv, "Movexa"))
        return 0;
    MemoryReturn::setUpAllocator();
    GuardedApplication app(argc, argv);
    // Once a minute: the cost is a walk over the free blocks, a few milliseconds.
    MemoryReturn memoryReturn(std::chrono::minutes(1));
    memoryReturn.start();
    QApplication::setApplicationName(QStringLiteral("Movexa"));
    QApplication::setApplicationDisplayName(QStringLiteral("Movexa"));
    QApplication::setOrganizationName(QStringLiteral("Tervolt"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildVersion::text()));
    // The style keeps the buttons and frames it drew, an image for every size, state and
    // palette met; under a day's traffic the default 10 MB took most of an hour to fill. 2 MB
    // still holds what the screen shows, and is full within minutes.
    QPixmapCache::setCacheLimit(pixmapCacheKb);

    const QStringList arguments = QApplication::arguments();
    LiftGlobal::InitProgramState();
    ProgramPaths::init(arguments);

    DiagnosticHooks hooks; // opt-in, see its header
    TDmMain dataModule;
    TFrmMain::Options options;
    options.consoleEvents = arguments.contains(QStringLiteral("--console-events"));
    std::unique_ptr<TFrmMain> window;
    try {
        window = std::make_unique<TFrmMain>(dataModule, options);
    } catch (const std::exception& error) {
        // Also on the console: offscreen nobody sees the box.
        std::fprintf(stderr, "Movexa: %s\n", error.what());
        // Offscreen the box would wait for a click nobody can give.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::critical(nullptr, QStringLiteral("Movexa"),
                                  QString::fromUtf8(error.what()));
        return 1;
    }
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    closeOnTerminationSignal(*window, screenshot > 0 ? arguments.value(screenshot + 1) : QString());
    hooks.attach(dataModule, *window);
    window->show();
    CaptionCheck captionCheck; // opt-in, see its header
    const int result = QApplication::exec();
    window.reset();
    return result;
}
