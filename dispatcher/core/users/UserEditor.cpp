/*
 * Holds one user row from BeginInsert or BeginEdit until Post or Cancel returns the editor to
 * Browsing; mode_ and row_ are that shared state, and Post on a Browsing editor throws. Post runs
 * the rights, name and password checks in a fixed order, stops at the first failure with its
 * message number, and only then lets write issue one INSERT or UPDATE. Remove keeps the row and
 * only stamps Removed, which loginTaken's query then filters out.
 */
#include "UserEditor.h"

#include "DayNumber.h"
#include "LiftGlobal.h"
#include "Password.h"
#include "TDmMain.h"
#include "UserRights.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {
// One second in the day units of DayNumber::now() (86400 seconds a day); Remove subtracts it so
// the Removed stamp is already earlier than Now() and the row drops out of queries that keep rows
// with Removed > Now().
constexpr double oneSecond = 1.0 / 86400.0;
} // namespace

UserEditor::UserEditor(TDmMain& dataModule) : dm_(dataModule) {}

void UserEditor::BeginInsert()
{
    row_ = QSqlRecord();
    mode_ = Mode::Inserting;
}

void UserEditor::BeginEdit(const QSqlRecord& row)
{
    row_ = row;
    mode_ = Mode::Editing;
}

void UserEditor::Cancel()
{
    row_ = QSqlRecord();
    mode_ = Mode::Browsing;
}

QVariant UserEditor::value(const QString& field) const
{
    // A field the record lacks gives a null QVariant, so after BeginInsert rowId() is 0,
    // rowLevel() is 0 and UserPsw reads as an empty string.
    return row_.contains(field) ? row_.value(field) : QVariant();
}

qint32 UserEditor::rowLevel() const
{
    return qint32(value(QStringLiteral("UserLevel")).toLongLong());
}

int UserEditor::rowId() const
{
    return value(QStringLiteral("IdUser")).toInt();
}

int UserEditor::Post(const Input& input, int currentUserId, qint32 currentLevel)
{
    const bool inserting = mode_ == Mode::Inserting;
    const UserRights::RowRights rights =
        UserRights::ForRow(currentLevel, !inserting && rowId() == currentUserId, rowLevel());
    if (mode_ == Mode::Browsing || (inserting ? !rights.add : !rights.edit))
        throw std::logic_error("this user row may not be changed by the logged-in user");
    const QString userLogin =
        inserting ? input.userLogin : value(QStringLiteral("UserLogin")).toString();
    if (userLogin.trimmed().isEmpty())
        return 1052;
    // Log-in finds the first row with the name: a second one could never log in.
    if (inserting && loginTaken(userLogin))
        return 1065;
    if (inserting && input.newPsw.isEmpty())
        return 1049;
    QVariant passwordText;
    // Both fields empty on an edit skips the whole password branch: passwordText stays invalid and
    // write leaves UserPsw and its change columns untouched.
    if (!(input.newPsw.isEmpty() && input.retypePsw.isEmpty())) {
        // On insert this check never applies: only an administrator passes the add right and the
        // empty row has level 0, so OldPasswordRequired is false.
        if (UserRights::OldPasswordRequired(currentLevel, rowLevel()) &&
            !VerifyPassword(value(QStringLiteral("UserPsw")).toString(), input.oldPsw,
                            LiftGlobal::PasswordKeyText))
            return 1047;
        if (input.newPsw != input.retypePsw)
            return 1048;
        if (input.newPsw.size() < minPasswordLength || input.newPsw.size() > maxPasswordLength)
            return 1049;
        passwordText = HashPassword(input.newPsw);
    }
    // The administrator row keeps its level, and only who may choose levels changes one.
    const qint32 level =
        UserRights::IsAdministrator(rowLevel()) || !UserRights::LevelSelectorEnabled(currentLevel)
            ? rowLevel()
            : input.selectedLevel;
    // When the database refuses, write throws here; mode_ and row_ are reset only after it
    // returns, so the editor stays in editing.
    write(input, passwordText, level, currentUserId);
    mode_ = Mode::Browsing;
    row_ = QSqlRecord();
    return 0;
}

bool UserEditor::loginTaken(const QString& userLogin) const
{
    QSqlQuery query(dm_.ADOConnMain());
    query.exec(QStringLiteral("SELECT UserLogin FROM Users WHERE Removed IS NULL OR Removed > "
                              "Now()"));
    while (query.next()) {
        // Names are compared trimmed and ignoring case, so " admin " and "Admin" count as one; a
        // row whose Removed lies in the future still takes the name.
        if (query.value(0).toString().trimmed().compare(userLogin.trimmed(), Qt::CaseInsensitive) ==
            0)
            return true;
    }
    return false;
}

void UserEditor::write(const Input& input, const QVariant& passwordText, qint32 level,
                       int currentUserId)
{
    const double now = DayNumber::now();
    if (mode_ == Mode::Inserting) {
        QSqlQuery query(dm_.ADOConnMain());
        query.prepare(QStringLiteral(
            "INSERT INTO Users (UserLogin, UserPsw, FstName, SecName, Changed, UserLevel, "
            "PswChangedTime, PswChangedId) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING IdUser"));
        // Bind order must match the column list; passwordText is always set here because an insert
        // without a new password already returned 1049.
        for (const QVariant& v : {QVariant(input.userLogin), passwordText, QVariant(input.fstName),
                                  QVariant(input.secName), QVariant(now), QVariant(level),
                                  QVariant(now), QVariant(currentUserId)})
            query.addBindValue(v);
        if (!query.exec() || !query.next())
            throw std::runtime_error(query.lastError().text().toStdString());
        postedId_ = query.value(0).toInt();
        return;
    }
    postedId_ = rowId();
    if (!passwordText.isValid()) {
        dm_.ExecuteSql(QStringLiteral("UPDATE Users SET FstName = ?, SecName = ?, Changed = ?, "
                                      "UserLevel = ? WHERE IdUser = ?"),
                       {input.fstName, input.secName, now, level, postedId_});
        return;
    }
    dm_.ExecuteSql(
        QStringLiteral("UPDATE Users SET FstName = ?, SecName = ?, Changed = ?, "
                       "UserLevel = ?, UserPsw = ?, PswChangedTime = ?, "
                       "PswChangedId = ? WHERE IdUser = ?"),
        {input.fstName, input.secName, now, level, passwordText, now, currentUserId, postedId_});
}

void UserEditor::Remove(int idUser, qint32 currentLevel)
{
    // The level is read from the database, not from the edited row, and selfRow is passed false:
    // an administrator may remove any row without the administrator bit, and no row with it.
    const qint32 level = qint32(
        dm_.SelectValue(QStringLiteral("SELECT UserLevel FROM Users WHERE IdUser = ?"), {idUser})
            .toLongLong());
    if (!UserRights::ForRow(currentLevel, false, level).remove)
        throw std::logic_error("this user may not be removed by the logged-in user");
    dm_.ExecuteSql(QStringLiteral("UPDATE Users SET Removed = ? WHERE IdUser = ?"),
                   {DayNumber::now() - oneSecond, idUser});
}
