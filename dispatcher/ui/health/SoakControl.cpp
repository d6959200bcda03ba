#include "SoakControl.h"

#include "ui_CallsPage.h"
#include "ui_LockScreen.h"
#include "ui_UsersPage.h"

#include "AlarmConsole.h"
#include "CallList.h"
#include "CallRescue.h"
#include "CallsPage.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "MessageBoxes.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UdpCast.h"
#include "UsersPage.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <stdexcept>

namespace {
// A command line is short; anything longer is not ours.
constexpr qint64 maxLineBytes = 512;
} // namespace

SoakControl::SoakControl(TDmMain& dataModule, TFrmMain& window, QObject* parent)
    : QObject(parent), dm_(dataModule), window_(window)
{
    connect(&server_, &QLocalServer::newConnection, this, &SoakControl::accept);
}

bool SoakControl::listen(const QString& name)
{
    // Only this user may drive the window.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    return server_.listen(name);
}

void SoakControl::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { release(socket); });
    }
}

// A command may open a dialog (a refused log-in's message box), whose event loop runs on
// inside execute(): the client may go away there. Its socket must outlive the command, since
// the command runs inside the socket's own notification: it is deleted once the command ended.
void SoakControl::release(QLocalSocket* socket)
{
    if (running_.contains(socket))
        left_.insert(socket);
    else
        socket->deleteLater();
}

void SoakControl::read(QLocalSocket* socket)
{
    running_.insert(socket);
    while (!left_.contains(socket) && socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine(maxLineBytes)).trimmed();
        const QString answer = execute(line);
        // The answer to a client that left is dropped.
        if (!left_.contains(socket))
            socket->write(answer.toUtf8() + '\n');
    }
    running_.remove(socket);
    if (left_.remove(socket))
        socket->deleteLater();
    else if (socket->bytesAvailable() > maxLineBytes)
        socket->abort();
}

QString SoakControl::execute(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    if (verb == QLatin1String("login") && words.size() == 3)
        return logIn(words[1], words[2]);
    if ((verb == QLatin1String("resolve") || verb == QLatin1String("take")) && words.size() == 2) {
        bool ok = false;
        const qint64 key = words[1].toLongLong(&ok);
        if (!ok)
            return QStringLiteral("ERR not a key");
        return verb == QLatin1String("take") ? take(key) : resolve(key);
    }
    if (verb == QLatin1String("logout") && words.size() == 1)
        return logOut();
    if (verb == QLatin1String("open") && words.size() == 1)
        return openCalls();
    if (verb == QLatin1String("udp") && words.size() >= 2)
        return network(words[1], words.value(2));
    if (verb == QLatin1String("ack") && words.size() == 1)
        return acknowledge();
    return QStringLiteral("ERR unknown command");
}

QString SoakControl::acknowledge()
{
    // As the operator presses OK on every message shown.
    int acknowledged = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        box->done(QMessageBox::Ok);
        ++acknowledged;
    }
    return QStringLiteral("OK %1").arg(acknowledged);
}

QString SoakControl::logIn(const QString& name, const QString& password)
{
    LockScreen& lock = window_.lockScreen();
    if (!lock.isVisible())
        return QStringLiteral("OK already");
    lock.ui()->EdtLoginName->setText(name);
    lock.ui()->EdtPassword->setText(password);
    // The change of the administrator's initial password comes up modal within the click; the
    // control has no new password to give and presses "Storno", as an operator may.
    bool changeAsked = false;
    QTimer watch;
    watch.setSingleShot(true);
    connect(&watch, &QTimer::timeout, this, [this, &changeAsked] {
        auto* dialog = window_.findChild<QDialog*>(QStringLiteral("TFrmInitialPassword"));
        if (!dialog || !dialog->isVisible())
            return;
        changeAsked = true;
        dialog->reject();
    });
    watch.start(0);
    lock.ui()->BtnLogin->click();
    if (changeAsked)
        return QStringLiteral("ERR password change required");
    return lock.isVisible() ? QStringLiteral("ERR refused") : QStringLiteral("OK");
}

QString SoakControl::logOut()
{
    if (window_.lockScreen().isVisible())
        return QStringLiteral("OK already");
    // The operator answers Yes to the question about his calls.
    const MessageBoxHandler previous = SetMessageBoxHandler(
        [](QWidget*, QMessageBox::Icon, const QString&, QMessageBox::StandardButtons buttons) {
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    window_.usersPage().ui()->BtnLogout->click();
    SetMessageBoxHandler(previous);
    return window_.lockScreen().isVisible() ? QStringLiteral("OK") : QStringLiteral("ERR refused");
}

QString SoakControl::take(qint64 key)
{
    // The call chosen on the calls page and its "Převzít" pressed, as the operator does.
    CallsPage& page = window_.alarmConsole().callsPage();
    if (!page.MoveToCall(key))
        return QStringLiteral("ERR not listed");
    try {
        // Taking over from somebody asks first; nobody here would answer.
        if (CallRescue::TakerOf(dm_, key).taken())
            return QStringLiteral("ERR taken");
        page.ui()->BtnTakeCall->click();
        const CallRescue::Taker taker = CallRescue::TakerOf(dm_, key);
        return taker.taken() && taker.idUser == LiftGlobal::CurrentUserId
                   ? QStringLiteral("OK")
                   : QStringLiteral("ERR not taken");
    } catch (const std::exception& error) {
        return QStringLiteral("ERR ") + QString::fromUtf8(error.what()).simplified();
    }
}

QString SoakControl::resolve(qint64 key)
{
    CallList& calls = window_.alarmConsole().callList();
    const int row = calls.locate(key);
    if (row < 0)
        return QStringLiteral("ERR not listed");
    if (!calls.isOpenCall(row))
        return QStringLiteral("OK already");
    try {
        calls.CloseCallOfKey(key);
    } catch (const std::exception& error) {
        return QStringLiteral("ERR ") + QString::fromUtf8(error.what()).simplified();
    }
    return QStringLiteral("OK");
}

QString SoakControl::openCalls()
{
    CallList& calls = window_.alarmConsole().callList();
    QStringList keys;
    for (int row = 0; row < calls.dataSet().rowCount(); ++row) {
        if (calls.isOpenCall(row))
            keys << QString::number(calls.key(row));
    }
    return (QStringLiteral("OK ") + keys.join(QLatin1Char(' '))).trimmed();
}

QString SoakControl::network(const QString& fault, const QString& amount)
{
    TUdpCast* udp = dm_.udpCast();
    if (!udp)
        return QStringLiteral("ERR no channel");
    bool ok = false;
    const int value = amount.toInt(&ok);
    if (fault == QLatin1String("normal")) {
        udp->setReceiveFault({});
    } else if (fault == QLatin1String("drop") && ok && value >= 0 && value <= 100) {
        // Seeded: the same run loses the same datagrams.
        udp->setReceiveFault([value, random = QRandomGenerator(quint32(value))]() mutable {
            return int(random.bounded(100)) < value ? -1 : 0;
        });
    } else if (fault == QLatin1String("delay") && ok && value > 0) {
        udp->setReceiveFault([value] { return value; });
    } else {
        return QStringLiteral("ERR udp normal, drop PERCENT or delay MS");
    }
    return QStringLiteral("OK");
}
