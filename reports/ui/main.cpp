#include "BuildVersion.h"
#include "CaptionCheck.h"
#include "GuardedApplication.h"
#include "LiftGlobal.h"
#include "PluginDirectory.h"
#include "ProgramLayout.h"
#include "ProgramPaths.h"
#include "ReportPlugin.h"
#include "TFrmReports.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

bool listAsked(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--list-reports") == 0)
            return true;
    }
    return false;
}

// --list-reports: the folder the viewer takes its plug-ins from and, one a line, each plug-in
// file with its report's name in the base language. Needs no display and no database.
int listReports(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LiftGlobal::InitProgramState();
    const QString folder = ProgramLayout::privateLibraryFolder();
    std::printf("%s\n", qPrintable(QStringLiteral("plug-ins in ") + folder));
    int listed = 0;
    for (const QString& fileName : FindReportPlugins(folder)) {
        ReportPlugin plugin(fileName);
        if (!plugin.isLoaded()) {
            std::fprintf(stderr, "%s\n", qPrintable(plugin.errorString()));
            continue;
        }
        if (const auto messages = plugin.constMessages())
            LiftGlobal::LoadDefaultMessages(messages->table, messages->count, false);
        const auto description = plugin.description();
        if (!description)
            continue;
        std::printf("%s\t%s\n", qPrintable(fileName), qPrintable(GetMsg(description->first)));
        ++listed;
    }
    std::fflush(stdout);
    return listed > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (BuildVersion::printIfAsked(argc, argv, "MovexaReports"))
        return 0;
    if (listAsked(argc, argv))
        return listReports(argc, argv);
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MovexaReports"));
    QApplication::setApplicationDisplayName(QStringLiteral("MovexaReports"));
    QApplication::setOrganizationName(QStringLiteral("Tervolt"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildVersion::text()));

    LiftGlobal::InitProgramState();
    ProgramPaths::init(QApplication::arguments());

    // The plug-ins lie in the program's own folder in the build tree, in the package's private
    // library folder when installed.
    TFrmReports window(ProgramLayout::privateLibraryFolder());
    window.show();
    CaptionCheck captionCheck; // opt-in, see its header
    return QApplication::exec();
}
