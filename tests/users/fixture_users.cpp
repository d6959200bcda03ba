/*
 * Drives the dispatcher through its widgets the way a user would: it types into the lock screen,
 * clicks on the users page and reads the database back through the main connection. The
 * constructor installs a message-box handler that records every box and answers questions from the
 * public queue. The destructor removes that handler again. Log-in and log-out each move the clock
 * one second first.
 */
#include "fixture_users.h"

#include "LockScreen.h"
#include "MessageBoxes.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UsersPage.h"
#include "ui_LockScreen.h"
#include "ui_UsersPage.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>

#include <utility>

UsersFixture::UsersFixture()
{
    // Every box is recorded, and a box without a Yes button is answered Ok at once. A question
    // first runs whileQuestionOpen, then takes the next queued answer, or Yes once the queue is
    // empty: with answers {No}, the first question gets No and each later one Yes.
    SetMessageBoxHandler([this](QWidget*, QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons) {
        boxes.append({icon, text});
        if (!buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Ok;
        if (whileQuestionOpen)
            std::exchange(whileQuestionOpen, {})();
        return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
    });
}

UsersFixture::~UsersFixture()
{
    // A logged-in user would hold the window open.
    if (intake_.hasWindow())
        window().StopFromOutside();
    SetMessageBoxHandler({});
}

UsersPage& UsersFixture::page()
{
    return window().usersPage();
}

bool UsersFixture::logIn(const QString& name, const QString& password)
{
    advance(1); // UsersLog rows are keyed by their time
    Ui::LockScreen* box = window().lockScreen().ui();
    box->EdtLoginName->setText(name);
    QTest::keyClick(box->EdtLoginName, Qt::Key_Return);
    box->EdtPassword->setText(password);
    QTest::keyClick(box->EdtPassword, Qt::Key_Return);
    // Lets the lock screen finish reacting to Enter before its visibility decides the result.
    QCoreApplication::processEvents();
    return !locked();
}

void UsersFixture::logOut()
{
    advance(1);
    page().ui()->BtnLogout->click();
}

bool UsersFixture::locked()
{
    return window().lockScreen().isVisible();
}

QString UsersFixture::lockText()
{
    return window().lockScreen().ui()->PnlLogoutLabel->text();
}

bool UsersFixture::addUser(const QString& login, const QString& fstName, const QString& secName,
                           const QString& password, qint32 level)
{
    // Success means that no new box appeared and that the edit panel closed after posting.
    const qsizetype before = boxes.size();
    Ui::UsersPage* ui = page().ui();
    ui->BtnUserAdd->click();
    ui->DBEdtUserLogin->setText(login);
    ui->DBEdtFstName->setText(fstName);
    ui->DBEdtSecName->setText(secName);
    // A level that no item holds gives index -1, which leaves no level selected.
    ui->CmBUserLevel->setCurrentIndex(ui->CmBUserLevel->findData(level));
    ui->EdtNewPsw->setText(password);
    ui->EdtRetypePsw->setText(password);
    ui->BtnUserPost->click();
    return boxes.size() == before && !ui->PnlUserEdit->isVisible();
}

bool UsersFixture::selectUser(const QString& login)
{
    return page().MoveToUser(userId(login));
}

int UsersFixture::userId(const QString& login)
{
    return scalar(QStringLiteral("SELECT IdUser FROM Users WHERE UserLogin = ?"), {login}).toInt();
}

QStringList UsersFixture::column(const QString& sql, const QVariantList& values)
{
    // Values bind positionally in list order. A query that fails to run yields no rows, so an
    // empty list.
    QSqlQuery query(dm().ADOConnMain());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    query.exec();
    QStringList result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

void UsersFixture::screenshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("MOVEXA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    // A file that cannot be written only warns, and the test goes on.
    if (!window().grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        qWarning("cannot write the screenshot %s", qPrintable(name));
}
