#pragma once

#include "fixture_intake.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QVariant>

class UsersPage;

// The dispatcher as a user meets it (the intake fixture: the real database file, the main
// window offscreen, simulated boards, a clock that moves only when told), with message boxes
// that are recorded and answered instead of waiting for a click.
class UsersFixture
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString text;
    };

    UsersFixture();
    ~UsersFixture();

    TDmMain& dm() { return intake_.dm(); }
    BoardSimulator& boards() { return intake_.boards(); }
    TFrmMain& window() { return intake_.window(); }
    UsersPage& page();

    int addLift(const QString& telefon, const QString& serial)
    {
        return intake_.addLift(telefon, serial);
    }
    int addBoardLine(const QString& name, const QString& serial, int typeCall)
    {
        return intake_.addBoardLine(name, serial, typeCall);
    }
    int addModemLine(const QString& name, int port, const QString& device)
    {
        return intake_.addModemLine(name, port, device);
    }
    TModemInfo& modemLine(int port) { return intake_.modemLine(port); }
    double dayNumberNow() const { return intake_.dayNumberNow(); }
    bool startWindow() { return intake_.startWindow(); }
    void advance(int seconds) { intake_.advance(seconds); }

    // Boxes shown so far; question boxes get the queued answers, then Yes.
    QList<Box> boxes;
    QList<QMessageBox::StandardButton> answers;
    // Runs while a question box is open, before it is answered (what happens meanwhile).
    std::function<void()> whileQuestionOpen;
    QString lastBoxText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }

    // Types name and password into the lock screen and presses Enter in the password edit;
    // true when the window is open afterwards.
    bool logIn(const QString& name, const QString& password);
    void logOut();
    bool locked();
    QString lockText();

    // Adds a user on the users page as the logged-in administrator; false when a box refused it.
    bool addUser(const QString& login, const QString& fstName, const QString& secName,
                 const QString& password, qint32 level);
    bool selectUser(const QString& login);
    int userId(const QString& login);

    TModemInfo& boardLine(const QString& serial) { return intake_.boardLine(serial); }
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return intake_.pumpUntil(condition, timeoutMs);
    }

    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        return intake_.scalar(sql, values);
    }
    QStringList column(const QString& sql, const QVariantList& values = {});
    QStringList eventLines() const { return intake_.eventLines(); }

    // With MOVEXA_SCREENSHOTS set, the window as it stands goes to <that folder>/<name>.png,
    // for looking at it.
    void screenshot(const QString& name);

private:
    IntakeFixture intake_;
};
