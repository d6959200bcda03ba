/*
 * Starts the language editor: it answers a version request and exits, or it sets the application's
 * names and version, initialises the program state and paths, then shows the translation window
 * and runs the event loop. With --screenshot FILE, the started window is written to FILE and the
 * program ends.
 */
#include "BuildVersion.h"
#include "CaptionCheck.h"
#include "GuardedApplication.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TFrmLanguage.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (BuildVersion::printIfAsked(argc, argv, "MovexaLanguage"))
        return 0;
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MovexaLanguage"));
    QApplication::setOrganizationName(QStringLiteral("Tervolt"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildVersion::text()));
    const QStringList arguments = QApplication::arguments();
    LiftGlobal::InitProgramState();
    // The paths must be set before the window is built, because its constructor opens the database
    // named by the program paths.
    ProgramPaths::init(arguments);

    TFrmLanguage window;
    window.show();
    CaptionCheck captionCheck; // opt-in, see its header
    // --screenshot FILE: the window as it starts, written to FILE, then the program ends.
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    // Index 0 is the program itself, so only a later argument counts. A missing FILE gives an
    // empty path, the save fails and the message is printed.
    if (screenshot > 0) {
        const QString path = arguments.value(screenshot + 1);
        QTimer::singleShot(200, &window, [&window, path] {
            if (!window.grab().save(path))
                std::fprintf(stderr, "MovexaLanguage: cannot write %s\n", qPrintable(path));
            // The program quits whether or not the image was written.
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
