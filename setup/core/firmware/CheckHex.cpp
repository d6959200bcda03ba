/*
 * Loads and checks the file as the firmware window does, then prints its block listing. A refused
 * or unreadable file gives only the problem and exit code 1.
 */
#include "CheckHex.h"

#include "HexToBlocks.h"

#include <QTextStream>

int CheckHexFile(const QString& path, QTextStream& out, QTextStream& error)
{
    QByteArray text;
    const QString problem = FirmwareImage::loadFile(path, &text);
    if (!problem.isEmpty()) {
        error << "Error file: " << path << ": " << problem << Qt::endl;
        return 1;
    }
    for (const QString& line : FirmwareImage::listing(FirmwareImage::HexToBlocks(text)))
        out << line << '\n';
    out.flush();
    return 0;
}
