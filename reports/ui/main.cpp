#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "GuardedApplication.h"
#include "TFrmReports.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MovexaReports"));
    QApplication::setApplicationDisplayName(QStringLiteral("MovexaReports"));
    QApplication::setOrganizationName(QStringLiteral("Tervolt"));
    QApplication::setApplicationVersion(QStringLiteral(MOVEXA_VERSION));

    LiftGlobal::InitProgramState();
    ProgramPaths::init(QApplication::arguments());

    // The plug-ins lie in the program's own folder.
    TFrmReports window(QApplication::applicationDirPath());
    window.show();
    return QApplication::exec();
}
