/*
 * Opens a pseudo-terminal master without blocking and keeps the slave's path for a line to open.
 * On any setup failure master_ stays -1 and isOpen reports false.
 */
#include "fixture_pty.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps it from becoming the test's controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0)
        return;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    slave_ = QString::fromLocal8Bit(::ptsname(master_));
}

PseudoTerminal::~PseudoTerminal()
{
    if (master_ >= 0)
        ::close(master_);
}

QByteArray PseudoTerminal::readAvailable()
{
    QByteArray bytes;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        // With O_NONBLOCK, read returns -1 once nothing is pending, ending the loop instead of
        // blocking.
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

void PseudoTerminal::write(const QByteArray& bytes)
{
    [[maybe_unused]] const auto written = ::write(master_, bytes.constData(), size_t(bytes.size()));
}
