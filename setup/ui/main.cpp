// Parvel: the service tool for one receiver board (parameters, firmware, recorded message,
// test terminal). "Parvel --check-hex FILE" lists a firmware file's blocks without a board.

#include "BuildVersion.h"
#include "CaptionCheck.h"
#include "CheckHex.h"
#include "ParvelApplication.h"
#include "ParvelWindows.h"
#include "ProgramPaths.h"

#include <QTextStream>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (BuildVersion::printIfAsked(argc, argv, "Parvel"))
        return 0;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--check-hex") != 0)
            continue;
        QTextStream out(stdout);
        QTextStream error(stderr);
        if (index + 1 >= argc) {
            error << "usage: Parvel --check-hex FILE" << Qt::endl;
            return 2;
        }
        return CheckHexFile(QString::fromLocal8Bit(argv[index + 1]), out, error);
    }
    ParvelApplication app(argc, argv);
    ProgramPaths::init(QApplication::arguments());
    ParvelWindows windows;
    windows.form3.show();
    CaptionCheck captionCheck; // opt-in, see its header
    return QApplication::exec();
}
