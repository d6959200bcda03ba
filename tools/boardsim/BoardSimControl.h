#pragma once

#include <QStringList>

class BoardSimulator;

// The simulator's text control channel: one command a line, answered by zero or more lines of
// data and a final "OK" or "ERR <reason>". Used on stdin of movexa-boardsim, on its control
// socket and by tests. "help" lists the commands.
class BoardSimControl
{
public:
    explicit BoardSimControl(BoardSimulator& simulator) : m_simulator(simulator) {}

    QStringList execute(const QString& line);
    bool quitRequested() const { return m_quitRequested; }

    static QStringList help();

private:
    QStringList busCommand(const QString& verb, const QStringList& words);
    QStringList boardCommand(const QString& verb, const QString& serial, const QString& rest);
    QStringList loaderCommand(const QString& serial, const QStringList& words, bool* valid);
    QStringList scriptCommand(const QString& verb, const QString& serial, const QString& rest,
                              bool* valid);

    BoardSimulator& m_simulator;
    bool m_quitRequested = false;
};
