#include "UserSession.h"

#include "EventLog.h"
#include "LiftGlobal.h"
#include "Password.h"
#include "SecuritySettings.h"
#include "TDmMain.h"
#include "UserLevel.h"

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
        found.passwordEverChanged = !query.value(QStringLiteral("PswChangedTime")).isNull();
        found.loginName = loginName;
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
    const bool known = find(usersStatement, loginName, found);
    const bool hasPassword = !password.trimmed().isEmpty();
    // An unknown name takes the time of a check too: how long a failure takes tells nobody
    // which names exist.
    if (!known && hasPassword)
        SpendPasswordCheck(password);
    if (!known || !hasPassword ||
        !VerifyPassword(found.userPsw, password, LiftGlobal::PasswordKeyText, &needsRehash)) {
        guard_.recordFailure();
        logFailure(1063, loginName);
        return LoginResult::Failed;
    }
    guard_.recordSuccess();
    pendingChange_.reset();
    // The seeded administrator whose password was never changed still has the initial one the
    // database was created with, known to everybody who read the manual: it must go before
    // anybody works with it. The database says so, not this computer's configuration, which
    // may name another initial password than the workstation that created the file.
    if (!found.passwordEverChanged && (found.userLevel & ulAdministrator) != 0) {
        pendingChange_ = found;
        return LoginResult::PasswordChangeRequired;
    }
    if (needsRehash) {
        try {
            dm_.ExecuteSql(QStringLiteral("UPDATE Users SET UserPsw = ? WHERE IdUser = ?"),
                           {HashPassword(password), found.idUser});
        } catch (const std::exception& error) {
            // The old text keeps working; the next log-in tries again.
            eventLog_.LogEvent(QStringLiteral("Users: ") + QString::fromUtf8(error.what()));
        }
    }
    complete(found);
    return LoginResult::LoggedIn;
}

void UserSession::complete(const Found& found)
{
    LiftGlobal::CurrentUserId = found.idUser;
    LiftGlobal::CurrentUserLogin = found.loginName;
    LiftGlobal::CurrentUserLevel = found.userLevel;
    WriteUsersLog(found.idUser, QStringLiteral("LOGIN"));
}

int UserSession::ChangeInitialPassword(const QString& newPassword, const QString& retyped)
{
    if (!pendingChange_)
        return 1072;
    if (newPassword != retyped)
        return 1048;
    if (newPassword.size() < 6 || newPassword.size() > 15)
        return 1049;
    const Found found = *pendingChange_;
    // Neither the initial password stored in the database nor the one configured here.
    if (newPassword == SecuritySettings::administratorInitialPassword() ||
        VerifyPassword(found.userPsw, newPassword, LiftGlobal::PasswordKeyText))
        return 1071;
    // Throws when the database refuses: the log-in still waits for the change.
    dm_.ExecuteSql(QStringLiteral("UPDATE Users SET UserPsw = ?, PswChangedTime = Now(), "
                                  "PswChangedId = ? WHERE IdUser = ?"),
                   {HashPassword(newPassword), found.idUser, found.idUser});
    pendingChange_.reset();
    complete(found);
    return 0;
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
