#include "ParvelApplication.h"

#include "MessageBoxes.h"

#include <cstdio>
#include <exception>

ParvelApplication::ParvelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Parvel"));
    setApplicationDisplayName(QStringLiteral("Parvel"));
    setOrganizationName(QStringLiteral("Tervolt"));
    setApplicationVersion(QStringLiteral(MOVEXA_VERSION));
}

bool ParvelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Parvel: %s\n", error.what());
        ShowMessageBox(activeWindow(), QMessageBox::Critical, QString::fromUtf8(error.what()));
    }
    return false;
}
