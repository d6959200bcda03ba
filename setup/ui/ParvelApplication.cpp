/*
 * Names the program and its organisation, and takes the version from the MOVEXA_VERSION build
 * macro.
 */
#include "ParvelApplication.h"

ParvelApplication::ParvelApplication(int& argc, char** argv) : GuardedApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Parvel"));
    setApplicationDisplayName(QStringLiteral("Parvel"));
    setOrganizationName(QStringLiteral("Tervolt"));
    setApplicationVersion(QStringLiteral(MOVEXA_VERSION));
}
