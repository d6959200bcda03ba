#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal whose slave side a serial-port line opens as its COM port.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();

    bool isOpen() const { return master_ >= 0; }
    QString slavePath() const { return slave_; }
    QByteArray readAvailable(); // what the line wrote so far
    void write(const QByteArray& bytes);

private:
    int master_ = -1;
    QString slave_;
};
