#pragma once

#include "LoginGuard.h"

#include <QString>

#include <optional>

class EventLog;
class TDmMain;

// The logged-in user of this workstation (LiftGlobal::CurrentUserId, CurrentUserLogin,
// CurrentUserLevel): log-in against the current users, log-out, the UsersLog rows and the
// guard against guessing.
class UserSession
{
public:
    enum class LoginResult
    {
        LoggedIn,
        Failed,  // unknown or removed user, empty or wrong password: message 1045
        Refused, // too many failures in a row; not checked (secondsLocked() says how long)
        // The administrator's initial password, never changed yet: nobody is logged in until
        // ChangeInitialPassword has replaced it.
        PasswordChangeRequired,
    };

    // Starts with nobody logged in.
    UserSession(TDmMain& dataModule, EventLog& eventLog);

    // usersStatement lists the current users in the users list's order; the first row whose
    // UserLogin equals loginName ignoring case is checked, the password exactly. A stored text
    // in the old reversible form is replaced by the hash at this log-in. Writes the "LOGIN" row.
    LoginResult LogIn(const QString& usersStatement, const QString& loginName,
                      const QString& password);

    // After PasswordChangeRequired: stores the new password (typed twice) of that user and
    // completes the log-in. 0 when done, else the number of the message that says why not
    // (1048 repetition differs, 1049 length, 1071 the initial password again, 1072 nothing to
    // change); the row is then as it was.
    int ChangeInitialPassword(const QString& newPassword, const QString& retyped);
    // The log-in that waited for the change is given up.
    void CancelPasswordChange() { pendingChange_.reset(); }

    // Writes the "LOGOUT" row when somebody is logged in; nobody is afterwards.
    void LogOut();
    // Nobody is logged in afterwards; no row is written (locking, night mode).
    void Clear();

    bool loggedIn() const;
    // The logged-in user's level; 0 (no rights at all) when nobody is logged in.
    qint32 level() const;
    int secondsLocked() const { return guard_.secondsLocked(); }

    // "INSERT  INTO UsersLog ..." with the database's current time. A row that cannot be
    // written (a second action in the same instant) is reported in the event list and the
    // action itself goes on.
    void WriteUsersLog(int idUser, const QString& actionTxt);

private:
    struct Found
    {
        int idUser = 0;
        QString userPsw;
        qint32 userLevel = 0;
        bool passwordEverChanged = false;
        QString loginName; // as typed
    };
    bool find(const QString& usersStatement, const QString& loginName, Found& found) const;
    void logFailure(int message, const QString& loginName);
    void complete(const Found& found);

    TDmMain& dm_;
    EventLog& eventLog_;
    LoginGuard guard_;
    std::optional<Found> pendingChange_;
};
