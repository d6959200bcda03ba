#include "UserSession.h"

#include "EventLog.h"
#include "LiftGlobal.h"
#include "Password.h"
#include "TDmMain.h"

#include <QSqlQuery>

namespace {
// A typed name goes into the event list; an accidental paste must not flood it.
constexpr int maxLoggedNameLength = 50;
} // namespace

UserSession::UserSession(TDmMain& dataModule, EventLog& eventLog)
    : dm_(dataModule), eventLog_(eventLog)
{
    Clear();
}

bool UserSession::find(const QString& usersStatement, const QString& loginName, Found& found) const
{
    // Read afresh, so that a user removed or changed on another workstation counts at once.
    QSqlQuery query(dm_.ADOConnMain());
    if (!query.exec(usersStatement))
        return false;
    while (query.next()) {
        if (query.value(QStringLiteral("UserLogin"))
                .toString()
                .compare(loginName, Qt::CaseInsensitive) != 0)
            continue;
        found.idUser = query.value(QStringLiteral("IdUser")).toInt();
        found.userPsw = query.value(QStringLiteral("UserPsw")).toString();
        found.userLevel = qint32(query.value(QStringLiteral("UserLevel")).toLongLong());
        return true;
    }
    return false;
}

UserSession::LoginResult UserSession::LogIn(const QString& usersStatement, const QString& loginName,
                                            const QString& password)
{
    if (guard_.secondsLocked() > 0) {
        logFailure(1064, loginName);
        return LoginResult::Refused;
    }
    Found found;
    bool needsRehash = false;
    if (!find(usersStatement, loginName, found) || password.trimmed().isEmpty() ||
        !VerifyPassword(found.userPsw, password, LiftGlobal::PasswordKeyText, &needsRehash)) {
        guard_.recordFailure();
        logFailure(1063, loginName);
        return LoginResult::Failed;
    }
    guard_.recordSuccess();
    if (needsRehash) {
        try {
            dm_.ExecuteSql(QStringLiteral("UPDATE Users SET UserPsw = ? WHERE IdUser = ?"),
                           {HashPassword(password), found.idUser});
        } catch (const std::exception& error) {
            // The old text keeps working; the next log-in tries again.
            eventLog_.LogEvent(QStringLiteral("Users: ") + QString::fromUtf8(error.what()));
        }
    }
    LiftGlobal::CurrentUserId = found.idUser;
    LiftGlobal::CurrentUserLogin = loginName;
    LiftGlobal::CurrentUserLevel = found.userLevel;
    WriteUsersLog(found.idUser, QStringLiteral("LOGIN"));
    return LoginResult::LoggedIn;
}

void UserSession::LogOut()
{
    if (loggedIn())
        WriteUsersLog(LiftGlobal::CurrentUserId, QStringLiteral("LOGOUT"));
    Clear();
}

void UserSession::Clear()
{
    LiftGlobal::CurrentUserLogin.clear();
    LiftGlobal::CurrentUserLevel = -1;
    LiftGlobal::CurrentUserId = -1;
}

bool UserSession::loggedIn() const
{
    return LiftGlobal::CurrentUserId > 0;
}

qint32 UserSession::level() const
{
    return loggedIn() ? LiftGlobal::CurrentUserLevel : 0;
}

void UserSession::WriteUsersLog(int idUser, const QString& actionTxt)
{
    try {
        dm_.ExecuteSql(QStringLiteral("INSERT  INTO UsersLog (IdUser, ActionTime, ActionTxt) "
                                      "SELECT ?,  Now() , ?"),
                       {idUser, actionTxt});
    } catch (const std::exception& error) {
        eventLog_.LogEvent(QStringLiteral("UsersLog ") + actionTxt + QStringLiteral(": ") +
                           QString::fromUtf8(error.what()));
    }
}

void UserSession::logFailure(int message, const QString& loginName)
{
    // The name as typed, never the password.
    eventLog_.LogEvent(GetMsg(message) + loginName.left(maxLoggedNameLength));
}
