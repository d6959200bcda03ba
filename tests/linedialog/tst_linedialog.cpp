/*
 * Tests the line dialog TFrmModem, both directly through DialogBench and as opened from the main
 * window, against a dispatcher fixture that init rebuilds and seeds with four lines before each
 * test. Serial ports are pseudo-terminals mapped through COMn settings. USB boards come from a
 * BoardSimulator installed as the USB backend, and message boxes are recorded and answered by
 * BoxRecorder. The main window runs the dialog modally, so whenDialogShown polls for it and acts
 * from inside the nested event loop. The pseudo-terminals live as long as the test object, while
 * the fixture, the bench and the windows live for one test function.
 */
#include "fixture_dispatcher.h"

#include "BoardSimulator.h"
#include "CallRegistration.h"
#include "EventLog.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "MessageBoxes.h"
#include "ReceivingLines.h"
#include "SimUsbBackend.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "TFrmModem.h"
#include "TModemInfo.h"
#include "UsbBackend.h"
#include "ui_LockScreen.h"
#include "ui_TFrmMain.h"
#include "ui_TFrmModem.h"

#include <QSerialPort>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The index into this list is the call type value: typeNewLine picks caption n for TypeCall n, and
// a stored TypeCall of 2 shows caption 2.
const QStringList pageCaptions = {QStringLiteral("Tísňová volání"),
                                  QStringLiteral("Servisní volání"),
                                  QStringLiteral("Chybová hlášení")};

// The slave side of a pseudo-terminal stands in for a serial port.
class PseudoTerminal
{
public:
    // Opens a master, grants and unlocks it, and takes the slave path from ptsname. If any step
    // fails the path stays empty, which initTestCase checks.
    PseudoTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = QString::fromLocal8Bit(ptsname(master_));
    }
    // The master stays open for the object's whole life, so the slave path keeps working for the
    // lines that open it.
    ~PseudoTerminal()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    QString path() const { return path_; }

private:
    int master_ = -1;
    QString path_;
};

// One recorded box: its icon, text and offered buttons, for checks on all three.
struct ShownBox
{
    QMessageBox::Icon icon;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// Records every message box instead of showing it and answers with one button.
class BoxRecorder
{
public:
    // answer_ is read each time a box appears, so calling answer() changes the reply to later
    // boxes. SetMessageBoxHandler hands back the handler it replaces.
    explicit BoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : answer_(answer), previous_(SetMessageBoxHandler(
                               [this](QWidget*, QMessageBox::Icon icon, const QString& text,
                                      QMessageBox::StandardButtons buttons) {
                                   boxes.append({icon, text, buttons});
                                   return answer_;
                               }))
    {
    }
    // Restores the handler that was replaced, so recorders must be destroyed in reverse order.
    ~BoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }
    void answer(QMessageBox::StandardButton button) { answer_ = button; }

    QList<ShownBox> boxes;

private:
    QMessageBox::StandardButton answer_;
    MessageBoxHandler previous_;
};

// The board simulator as the USB backend, for the lifetime of the object.
class SimulatedUsb
{
public:
    // The random suffix makes each simulator's name unique, so one test's simulator cannot meet
    // another's. Id128 gives the UUID as 32 hex digits without braces.
    SimulatedUsb()
        : name_(QStringLiteral("linedialog-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        // Without a listening simulator the board tests cannot run, so qFatal ends the whole run.
        if (!simulator.listen(name_))
            qFatal("simulator cannot listen: %s", qPrintable(simulator.errorString()));
        // install hands back the backend it replaces, which the destructor puts back.
        previous_ = UsbBackend::install(std::make_unique<SimUsbBackend>(name_));
    }
    ~SimulatedUsb() { UsbBackend::install(std::move(previous_)); }

    BoardSimulator simulator;

private:
    QString name_;
    std::unique_ptr<UsbBackend> previous_;
};

// The dialog over this computer's lines, without the main window.
struct DialogBench
{
    // Members are initialised in declaration order (registration, log, lines, dialog). That order
    // matters because lines takes the first two and the dialog takes lines.
    explicit DialogBench(TDmMain& dm)
        : registration(dm), log(dm), lines(dm, registration, log), dialog(dm, lines)
    {
        // The statement selects every row of Modemy, removed lines and other computers' lines
        // included.
        dm.AQbeModem->setStatement(QStringLiteral("SELECT * FROM Modemy"));
        dialog.FillTypeCallItems(pageCaptions);
    }

    // "Nový modem" with the fields typed in; a device typed while "USB" was chosen stays in
    // its field when the kind changes. typeCall -1 picks no call type.
    void typeNewLine(bool usb, const QString& name, int typeCall, const QString& port,
                     const QString& device);
    // "Změnit parametry" on a row, with the line made from it.
    TModemInfo* openChange(const QSqlRecord& record)
    {
        // The line is built from the row first, because PrepareLineChange needs both the row and
        // its line.
        TModemInfo* line = lines.AddLineFromRow(record);
        dialog.PrepareLineChange(record, line);
        dialog.show();
        return line;
    }

    CallRegistration registration;
    EventLog log;
    ReceivingLines lines;
    TFrmModem dialog;
};

// Runs action on the line dialog once it is shown modally; closes it if action did not.
void whenDialogShown(std::function<void(TFrmModem&)> action)
{
    // The timer lives on the heap and deletes itself once it has acted. It ticks every 5 ms inside
    // the dialog's modal loop.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // Not activeModalWidget: a line state box may have opened above the dialog.
        TFrmModem* dialog = nullptr;
        // Searches the top-level windows for a visible dialog, because the active modal widget may
        // be a box above it. If several match, the last one wins.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<TFrmModem*>(window); shown && shown->isVisible())
                dialog = shown;
        }
        if (!dialog)
            return;
        // Stopping first makes the action run only once, even if it spins the event loop.
        timer->stop();
        timer->deleteLater();
        action(*dialog);
        // A dialog the action left open is rejected so that exec returns and the test cannot hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

void pick(QComboBox* list, const QString& text)
{
    // Matches by the shown text. A missing item fails in this helper and returns from it without
    // selecting anything.
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the signal is sent by hand for the dialog's
    // handlers.
    emit list->activated(index);
}

void DialogBench::typeNewLine(bool usb, const QString& name, int typeCall, const QString& port,
                              const QString& device)
{
    auto* ui = dialog.ui();
    dialog.PrepareNewLine();
    dialog.show();
    // The device field accepts text only while USB is chosen. Clicking USB first lets the device
    // be typed before the requested kind is set.
    ui->RaBUsb->click();
    ui->EdtDeviceName->setText(device);
    (usb ? ui->RaBUsb : ui->RaBCom)->click();
    ui->EdtModemName->setText(name);
    // With -1 no item is picked and the combo keeps its index of -1.
    if (typeCall >= 0)
        pick(ui->CmBTypeCall, pageCaptions[typeCall]);
    // The port is typed last, so a serial port field is filled after the kind has been chosen.
    ui->EdtComPort->setText(port);
}

// visualRect is in viewport coordinates, so mouse events go to the viewport, not the table.
QPoint cellCentre(TFrmModem& dialog, int row, int column)
{
    QTableWidget* grid = dialog.ui()->StrGridModemCommands;
    return grid->visualRect(grid->model()->index(row, column)).center();
}

void clickCell(TFrmModem& dialog, int row, int column)
{
    QTest::mouseClick(dialog.ui()->StrGridModemCommands->viewport(), Qt::LeftButton, {},
                      cellCentre(dialog, row, column));
}

// RETURNING hands back the new id in the same statement. The serial settings are fixed, and a
// failed insert ends the run through qFatal.
int addModem(DispatcherFixture& fixture, const QString& name, const QString& computer, int port,
             const QString& device, int typeCall, bool deleted = false)
{
    QSqlQuery query(fixture.dm().ADOConnMain());
    query.prepare("INSERT INTO Modemy (ModemName, ComputerName, ComPort, DeviceName, TypeCall, "
                  "Baud, DataBits, StopBits, Parity, LengthRinging, IntervalSms, Deleted) VALUES "
                  "(?, ?, ?, ?, ?, 9600, 8, 1, 0, 6, 30, ?) RETURNING IdModem");
    query.addBindValue(name);
    query.addBindValue(computer);
    query.addBindValue(port);
    query.addBindValue(device);
    query.addBindValue(typeCall);
    query.addBindValue(deleted);
    if (!query.exec() || !query.next())
        qFatal("cannot add a line");
    return query.value(0).toInt();
}

// Returns every column of the row with that id, for checks on what the dialog saved.
QSqlRecord modemRecord(DispatcherFixture& fixture, int idModem)
{
    QSqlQuery query(fixture.dm().ADOConnMain());
    query.prepare("SELECT * FROM Modemy WHERE IdModem = ?");
    query.addBindValue(idModem);
    query.exec();
    query.next();
    return query.record();
}

// New boards are offered only to a user who may open the hardware page: the seeded
// administrator logs in once the window is up (his initial password changed long ago).
void logInAdministrator(DispatcherFixture& fixture, TFrmMain& window)
{
    // Only users with no password change time are stamped, so the login below is not treated as a
    // first login.
    fixture.dm().ExecuteSql(
        QStringLiteral("UPDATE Users SET PswChangedTime = Now() WHERE PswChangedTime IS NULL"));
    // The lock screen is used only after the window's first activation.
    QVERIFY(QTest::qWaitFor([&] { return window.firstActivationDone(); }));
    Ui::LockScreen* box = window.lockScreen().ui();
    box->EdtLoginName->setText(QStringLiteral("Administrator"));
    box->EdtPassword->setText(QStringLiteral("movexa1"));
    box->BtnLogin->click();
    // A hidden lock screen shows that the login succeeded.
    QVERIFY(!window.lockScreen().isVisible());
}

// Counts every row, removed lines included, so soft deletes do not change the count.
int modemCount(DispatcherFixture& fixture)
{
    return fixture.scalar("SELECT count(*) FROM Modemy").toInt();
}

} // namespace

class TestLineDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The computer name comes from this variable, and each fixture reads it.
        qputenv("MOVEXA_COMPUTERNAME", "PC1");
        // Every pseudo-terminal must have a path, or the serial tests cannot open their ports.
        for (const PseudoTerminal& pty : ptys_)
            QVERIFY(!pty.path().isEmpty());
    }

    void init()
    {
        // A fresh fixture per test, so no test sees another's lines or settings.
        fixture_ = std::make_unique<DispatcherFixture>();
        // The name set in initTestCase must have reached the program's global.
        QCOMPARE(LiftGlobal::LocalComputerName, QStringLiteral("PC1"));
        // The language is reset because translatesWhenLanguageChanged sets it.
        LiftGlobal::CurrentLanguageId = 0;
        // One terminal per port: a port that one line holds open does not open again.
        for (int port = 3; port <= 6; ++port)
            fixture_->dm().SetSetting(QStringLiteral("COM%1").arg(port), ptys_[port - 3].path());
        // A path that cannot be opened, used by the "port that does not open" row.
        fixture_->dm().SetSetting("COM9", "/nonexistent/movexa-tty");
        // GSM-A holds COM3 on this computer, which makes port 3 "in use".
        idGsmA_ = addModem(*fixture_, "GSM-A", "PC1", 3, "", 2);
        // Board-S holds device S on this computer, with port 0.
        idBoardS_ = addModem(*fixture_, "Board-S", "PC1", 0, "S", 0);
        // GSM-X is on PC2, so its port 4 stays free here.
        addModem(*fixture_, "GSM-X", "PC2", 4, "", 2);
        // The removed line's port 6 is also free for a new line.
        addModem(*fixture_, "Old", "PC1", 6, "", 2, true);
    }

    void cleanup() { fixture_.reset(); }

    void refusedSaves_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("typeCall");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        const QString nameMissing = "Název modemu musí být vyplněn.";
        const QString typeMissing = "Typ volání musí vyplněn.";
        const QString comErrorsOnly = "Z COM portu lze přijímat pouze chybová hlášení.";
        const QString badPort = "Port musí celé číslo větší než nula.";
        // The rows also fix the order of the checks: the name first, then the call type, then the
        // rule that a serial line takes only error messages, and the port last. "call type before
        // port" has port 0 but reports the call type.
        QTest::newRow("blank name") << false << "   " << 2 << "5"
                                    << "" << nameMissing << "EdtModemName";
        QTest::newRow("all wrong: the name first") << false << "" << -1 << "0"
                                                   << "" << nameMissing << "EdtModemName";
        QTest::newRow("no call type") << false << "L" << -1 << "5"
                                      << "" << typeMissing << "CmBTypeCall";
        QTest::newRow("board without call type") << true << "L" << -1 << ""
                                                 << "" << typeMissing << "CmBTypeCall";
        QTest::newRow("serial emergency calls") << false << "L" << 0 << "5"
                                                << "" << comErrorsOnly << "CmBTypeCall";
        QTest::newRow("serial service calls") << false << "L" << 1 << "5"
                                              << "" << comErrorsOnly << "CmBTypeCall";
        QTest::newRow("call type before port") << false << "L" << 0 << "0"
                                               << "" << comErrorsOnly << "CmBTypeCall";
        QTest::newRow("port empty") << false << "L" << 2 << ""
                                    << "" << badPort << "EdtComPort";
        QTest::newRow("port no number") << false << "L" << 2 << "abc"
                                        << "" << badPort << "EdtComPort";
        QTest::newRow("port zero") << false << "L" << 2 << "0"
                                   << "" << badPort << "EdtComPort";
        QTest::newRow("port negative") << false << "L" << 2 << "-3"
                                       << "" << badPort << "EdtComPort";
        QTest::newRow("port in use") << false << "L" << 2 << "3"
                                     << ""
                                     << "Port Com3 je již použit pro modem: GSM-A"
                                     << "EdtComPort";
        // Blanks around the port are trimmed, so " 3 " collides with GSM-A.
        QTest::newRow("port in use, blanks around") << false << "L" << 2 << " 3 "
                                                    << ""
                                                    << "Port Com3 je již použit pro modem: GSM-A"
                                                    << "EdtComPort";
        QTest::newRow("port that does not open") << false << "L" << 2 << "9"
                                                 << ""
                                                 << "Port Com9 nelze otevřít!"
                                                 << "EdtComPort";
        QTest::newRow("device blank") << true << "L" << 0 << ""
                                      << "   "
                                      << "Jméno zařízení musí být vyplněno."
                                      << "EdtDeviceName";
        QTest::newRow("device in use") << true << "L" << 0 << ""
                                       << "S"
                                       << "Zařízení S je již definováno s názvem Board-S"
                                       << "EdtDeviceName";
        // Device names are compared trimmed and without regard to case, while the message quotes
        // the trimmed name as typed.
        QTest::newRow("device in use, other case and blanks")
            << true << "L" << 1 << ""
            << " s "
            << "Zařízení s je již definováno s názvem Board-S"
            << "EdtDeviceName";
    }

    void refusedSaves()
    {
        QFETCH(bool, usb);
        QFETCH(QString, name);
        QFETCH(int, typeCall);
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        const int rowsBefore = modemCount(*fixture_);
        BoxRecorder boxes;
        bench.typeNewLine(usb, name, typeCall, port, device);
        // Focus is put on Save first, so the check below shows that the dialog moved focus to the
        // field at fault.
        dialog.ui()->BtnSave->setFocus();
        dialog.ui()->BtnSave->click();

        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, message);
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), focus);
        QVERIFY(dialog.isVisible());
        // The dialog is still open and has no accepted result.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(modemCount(*fixture_), rowsBefore);
        // Option settings are keyed as device, "|" and command. None may be written by a refused
        // save.
        QCOMPARE(
            fixture_->scalar("SELECT count(*) FROM Settings WHERE VariableName LIKE '%|%'").toInt(),
            0);
    }

    void acceptedNewLines_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("typeCall");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("storedPort");
        QTest::addColumn<QString>("storedDevice");

        // " 5 " is stored as 5 after trimming.
        QTest::newRow("serial line of error messages") << false << 2 << " 5 "
                                                       << "" << 5 << "";
        QTest::newRow("port of a removed line") << false << 2 << "6"
                                                << "" << 6 << "";
        QTest::newRow("port used on another computer") << false << 2 << "4"
                                                       << "" << 4 << "";
        QTest::newRow("serial line forgets a typed device name") << false << 2 << "5"
                                                                 << "Z" << 5 << "";
        // A board stores port 0 whatever was typed, and its device name is stored trimmed.
        QTest::newRow("board line") << true << 0 << "7"
                                    << " T " << 0 << "T";
        QTest::newRow("board of service calls") << true << 1 << ""
                                                << "T2" << 0 << "T2";
    }

    void acceptedNewLines()
    {
        QFETCH(bool, usb);
        QFETCH(int, typeCall);
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(int, storedPort);
        QFETCH(QString, storedDevice);

        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        const int rowsBefore = modemCount(*fixture_);
        BoxRecorder boxes;
        // The name's outer blanks are trimmed when it is stored.
        bench.typeNewLine(usb, "  New line ", typeCall, port, device);
        dialog.ui()->EdtPhoneNumber->setText("0601234567");
        dialog.ui()->EdtPin->setText("1234");
        dialog.ui()->BtnSave->click();

        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(modemCount(*fixture_), rowsBefore + 1);
        const int id = dialog.row().IdModem.toInt();
        const QSqlRecord row = modemRecord(*fixture_, id);
        QCOMPARE(row.value("ModemName").toString(), QStringLiteral("New line"));
        QCOMPARE(row.value("ComputerName").toString(), QStringLiteral("PC1"));
        // The target computer defaults to the local one.
        QCOMPARE(row.value("DstComputer").toString(), QStringLiteral("PC1"));
        QCOMPARE(row.value("PhoneNumber").toString(), QStringLiteral("0601234567"));
        QCOMPARE(row.value("Pin").toString(), QStringLiteral("1234"));
        QCOMPARE(row.value("TypeCall").toInt(), typeCall);
        QCOMPARE(row.value("ComPort").toInt(), storedPort);
        QCOMPARE(row.value("DeviceName").toString(), storedDevice);
        QCOMPARE(row.value("Deleted").toInt(), 0);

        // Message 1124 reaches the lines after the handler: the line is (re)opened then.
        QCOMPARE(bench.lines.lines().count(), 0);
        if (usb) {
            QTRY_VERIFY(bench.lines.lines().FindLineByDevice(storedDevice));
            QCOMPARE(bench.lines.lines().FindLineByDevice(storedDevice)->IdModem, id);
        } else {
            QTRY_VERIFY(bench.lines.lines().FindLineByPort(storedPort));
            TModemInfo* line = bench.lines.lines().FindLineByPort(storedPort);
            QCOMPARE(line->IdModem, id);
            // The serial line opened its pseudo-terminal, ptys_[2] for COM5.
            QVERIFY(line->Port && line->Port->isOpen());
        }
    }

    void serialLineKeepsItsPort()
    {
        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        BoxRecorder boxes;
        TModemInfo* line = bench.openChange(modemRecord(*fixture_, idGsmA_));
        QVERIFY(dialog.ui()->RaBCom->isChecked());
        QVERIFY(dialog.ui()->PnlUsbOptions->isHidden());
        QVERIFY(dialog.ui()->EdtComPort->isEnabled());
        QVERIFY(!dialog.ui()->EdtDeviceName->isEnabled());
        // The original port is kept, so the line's own port 3 does not count as in use.
        QCOMPARE(dialog.OrigComPort, 3);
        QVERIFY(!dialog.IsNewLine);
        dialog.ui()->EdtModemName->setText("GSM-A renamed");
        dialog.ui()->BtnSave->click();

        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(modemCount(*fixture_), 4);
        QCOMPARE(modemRecord(*fixture_, idGsmA_).value("ModemName").toString(),
                 QStringLiteral("GSM-A renamed"));
        // The line is reopened on its port and carries the new name.
        QTRY_VERIFY(line->Port->isOpen());
        QCOMPARE(line->ModemName, QStringLiteral("GSM-A renamed"));
    }

    void boardKeepsItsSerial()
    {
        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        BoxRecorder boxes;
        TModemInfo* line = bench.openChange(modemRecord(*fixture_, idBoardS_));
        QVERIFY(dialog.ui()->RaBUsb->isChecked());
        // A saved board's device and kind cannot be changed.
        QVERIFY(dialog.ui()->EdtDeviceName->isReadOnly());
        QVERIFY(!dialog.ui()->GrBLineKind->isEnabled());
        // The read-only device field is painted like the read-only computer field.
        QCOMPARE(dialog.ui()->EdtDeviceName->palette().color(QPalette::Base),
                 dialog.ui()->EdtComputerName->palette().color(QPalette::Base));
        QCOMPARE(dialog.OrigDeviceName, QStringLiteral("S"));
        pick(dialog.ui()->CmBTypeCall, pageCaptions[1]);
        dialog.ui()->BtnSave->click();

        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(modemCount(*fixture_), 4);
        QCOMPARE(modemRecord(*fixture_, idBoardS_).value("TypeCall").toInt(), 1);
        // The running line takes the new call type later, hence QTRY.
        QTRY_COMPARE(line->TypeCall, 1);
    }

    void optionTickedThenUnticked()
    {
        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        BoxRecorder boxes;
        const QString countSql =
            "SELECT count(*) FROM Settings WHERE ComputerName = 'PC1' AND VariableName LIKE 'S|%'";

        TModemInfo* line = bench.openChange(modemRecord(*fixture_, idBoardS_));
        // Grid row 0 is the header, so option i sits in row i + 1. Row 8 is therefore Options[7],
        // AT@GLW1.
        clickCell(dialog, 8, 0);
        QVERIFY(line->Options[7].Enabled);
        dialog.ui()->BtnSave->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The setting key is the device, "|" and the command.
        QCOMPARE(fixture_->dm().GetSetting("S|AT@GLW1"), QStringLiteral("TRUE"));
        // Disabled options without a row get none.
        QCOMPARE(fixture_->scalar(countSql).toInt(), 1);
        const QVariant settingId =
            fixture_->scalar("SELECT IdModem FROM Settings WHERE VariableName = 'S|AT@GLW1'");

        // Showing reads the options again from the settings.
        line->Options[7].Enabled = false;
        dialog.PrepareLineChange(modemRecord(*fixture_, idBoardS_), line);
        dialog.show();
        QVERIFY(line->Options[7].Enabled);
        clickCell(dialog, 8, 0);
        QVERIFY(!line->Options[7].Enabled);
        dialog.ui()->BtnSave->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Unticking writes FALSE into the same row and adds no second one.
        QCOMPARE(fixture_->dm().GetSetting("S|AT@GLW1"), QStringLiteral("FALSE"));
        QCOMPARE(fixture_->scalar(countSql).toInt(), 1);
        // The same IdModem value in the row shows it was updated in place.
        QCOMPARE(fixture_->scalar("SELECT IdModem FROM Settings WHERE VariableName = 'S|AT@GLW1'"),
                 settingId);
        QVERIFY(boxes.boxes.isEmpty());
    }

    void resetAndAutoHaveNoCheckBox()
    {
        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        BoxRecorder boxes;
        TModemInfo* line = bench.openChange(modemRecord(*fixture_, idBoardS_));
        // Rows 1 and 2 hold AT@RESET and AT@AUTO, which have no check box, so clicking them ticks
        // nothing and stores nothing.
        for (int row : {1, 2}) {
            clickCell(dialog, row, 0);
            QVERIFY(!line->Options[row - 1].ShowsCheckBox);
            QVERIFY(!line->Options[row - 1].Enabled);
        }
        clickCell(dialog, 3, 0); // AT@TYPE0 does have one
        QVERIFY(line->Options[2].Enabled);
        dialog.ui()->BtnSave->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(fixture_->dm().GetSetting("S|AT@RESET"), QString());
        QCOMPARE(fixture_->dm().GetSetting("S|AT@AUTO"), QString());
        QCOMPARE(fixture_->dm().GetSetting("S|AT@TYPE0"), QStringLiteral("TRUE"));
    }

    void sendButtonQueuesItsCommand()
    {
        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        dialog.PrepareNewLine();
        dialog.show();
        dialog.ui()->RaBUsb->click();
        TModemInfo* line = dialog.EditedLine;
        QVERIFY(line);
        QTableWidget* grid = dialog.ui()->StrGridModemCommands;
        // Column 3 is the send button. Pressing it queues the command together with the answer it
        // expects.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 1, 3));
        QVERIFY(line->Options[0].Pressed);
        QCOMPARE(line->Commands.size(), 1);
        QCOMPARE(line->Commands[0].Command, QStringLiteral("AT@RESET"));
        QCOMPARE(line->Commands[0].Answer, QStringLiteral("RESET\r\n"));
        QCOMPARE(line->CommandIndex, 0); // started, though a new line has no device to write to
        // The release lands on another cell and still ends the press.
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 5, 1));
        QVERIFY(!line->Options[0].Pressed);
        // A second press queues AT@GLW1 behind the first command.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 8, 3));
        QCOMPARE(line->Commands.size(), 2);
        QCOMPARE(line->Commands[1].Command, QStringLiteral("AT@GLW1"));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 8, 3));
        // Sending does not tick the option.
        QVERIFY(!line->Options[7].Enabled);
    }

    void gridIsDrawnWithPictures()
    {
        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        bench.openChange(modemRecord(*fixture_, idBoardS_));
        QTableWidget* grid = dialog.ui()->StrGridModemCommands;
        // 9 rows: the header and eight options.
        QCOMPARE(grid->rowCount(), 9);
        const int widths[] = {48, 243, 114};
        for (int column = 0; column < 3; ++column)
            QCOMPARE(grid->columnWidth(column), widths[column]);
        // The send column at least as designed, and wide enough for its whole title.
        QFont bold = grid->font();
        bold.setBold(true);
        QVERIFY(grid->columnWidth(3) >= 55);
        // Column 3 must be at least 55 pixels and wider than the bold title.
        QVERIFY(grid->columnWidth(3) > QFontMetrics(bold).horizontalAdvance("Odeslat"));
        for (int row = 0; row < 9; ++row)
            QCOMPARE(grid->rowHeight(row), 19);
        QCOMPARE(dialog.ui()->LblInitCodes->text(), QStringLiteral("Inicializační kódy:"));

        auto cell = [&](int row, int column) {
            return grid->viewport()
                ->grab(grid->visualRect(grid->model()->index(row, column)))
                .toImage();
        };
        // Three states of column 0: no box (row 1), an empty box, and a ticked box.
        const QImage noBox = cell(1, 0);
        const QImage emptyBox = cell(8, 0);
        clickCell(dialog, 8, 0);
        const QImage tickedBox = cell(8, 0);
        QVERIFY(noBox != emptyBox);
        QVERIFY(emptyBox != tickedBox);
        const QImage button = cell(8, 3);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 8, 3));
        const QImage pressedButton = cell(8, 3);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 8, 3));
        // The pressed button looks different and looks as before after release.
        QVERIFY(button != pressedButton);
        QCOMPARE(cell(8, 3), button);
        // The header row has the fixed colour, the command rows the grid's own.
        QCOMPARE(cell(0, 2).pixelColor(1, 1), grid->palette().color(QPalette::Button));
        QCOMPARE(cell(1, 2).pixelColor(1, 1), grid->palette().color(QPalette::Base));

        const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(dialog.grab().save(shots + "/TFrmModem.png"));
    }

    void translatesWhenLanguageChanged()
    {
        // ExecuteSql returns the number of rows inserted, here 2.
        QCOMPARE(fixture_->dm().ExecuteSql(
                     "INSERT INTO InterTexts (IdLanguage, ControlName, DisplayName, Hint) VALUES "
                     "(1033, 'BtnSave', 'Save', ''), (1033, 'CmBLengthRinging', 'Ringing [s]', "
                     "'')"),
                 2);
        DialogBench bench(fixture_->dm());
        TFrmModem& dialog = bench.dialog;
        dialog.PrepareNewLine();
        dialog.show(); // the base language keeps the design texts
        QCOMPARE(dialog.ui()->BtnSave->text(), QStringLiteral("Uložit"));
        dialog.hide();
        LiftGlobal::CurrentLanguageId = 1033;
        dialog.show();
        QCOMPARE(dialog.ui()->BtnSave->text(), QStringLiteral("Save"));
        // The label takes the combo's text plus a colon.
        QCOMPARE(dialog.ui()->LblLengthRinging->text(), QStringLiteral("Ringing [s]:"));
        // No 1033 row exists for the title, so it keeps its design text.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("GSM Modem"));
        dialog.hide();
        // The same language again: no second translation.
        fixture_->dm().ExecuteSql("UPDATE InterTexts SET DisplayName = 'Store' WHERE IdLanguage "
                                  "= 1033 AND ControlName = 'BtnSave'");
        dialog.show();
        // The language is unchanged, so the database is not read again and the old text stays.
        QCOMPARE(dialog.ui()->BtnSave->text(), QStringLiteral("Save"));
        dialog.hide();
        LiftGlobal::CurrentLanguageId = 0;
        dialog.show();
        // Switching back to the base language restores the design texts.
        QCOMPARE(dialog.ui()->BtnSave->text(), QStringLiteral("Uložit"));
        QCOMPARE(dialog.ui()->LblLengthRinging->text(), QStringLiteral("Délka vyzvánění [s]:"));
        dialog.hide();
        LiftGlobal::CurrentLanguageId = 1033;
        dialog.show();
        // A real change of language reads again and finds the updated text.
        QCOMPARE(dialog.ui()->BtnSave->text(), QStringLiteral("Store"));
        LiftGlobal::CurrentLanguageId = 0;
    }

    void newLineFromMainWindow()
    {
        TFrmMain window(fixture_->dm(), {});
        BoxRecorder boxes;
        const int listed = fixture_->dm().AQbeModem->rowCount();
        bool shown = false;
        // The action is registered before the click, because the click blocks in the dialog's
        // modal loop.
        whenDialogShown([&](TFrmModem& dialog) {
            shown = true;
            auto* ui = dialog.ui();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("GSM Modem"));
            QVERIFY(dialog.IsNewLine);
            QCOMPARE(dialog.OrigComPort, 0);
            QVERIFY(dialog.OrigDeviceName.isEmpty());
            QCOMPARE(ui->EdtComputerName->text(), QStringLiteral("PC1"));
            QVERIFY(ui->EdtComputerName->isReadOnly());
            QCOMPARE(ui->EdtDstComputer->text(), QStringLiteral("PC1"));
            QCOMPARE(ui->CmBBaud->currentText(), QStringLiteral("9600"));
            QCOMPARE(ui->CmBDataBits->currentText(), QStringLiteral("8"));
            QCOMPARE(ui->CmBStopBits->currentText(), QStringLiteral("1"));
            QCOMPARE(ui->CmBParity->currentText(), QStringLiteral("Žádná"));
            // The ringing combo shows the stored value times 5: the 12 stored below shows as 60, a
            // stored 7 as 35, and a stored 6 as 30.
            QCOMPARE(ui->CmBLengthRinging->currentText(), QStringLiteral("60"));
            QCOMPARE(ui->CmBIntervalSms->currentText(), QStringLiteral("30"));
            QCOMPARE(ui->CmBTypeCall->currentIndex(), -1);
            QStringList types;
            for (int i = 0; i < ui->CmBTypeCall->count(); ++i)
                types << ui->CmBTypeCall->itemText(i);
            QCOMPARE(types, pageCaptions);
            QVERIFY(ui->GrBLineKind->isEnabled());
            QVERIFY(!ui->EdtDeviceName->isReadOnly());
            // A new line starts as a USB line, so the device field is open.
            QVERIFY(ui->RaBUsb->isChecked()); // the kind a new dialog starts with
            QVERIFY(ui->PnlUsbOptions->isVisible());
            QVERIFY(!ui->EdtComPort->isEnabled());
            ui->EdtModemName->setText("Board B1");
            pick(ui->CmBTypeCall, pageCaptions[0]);
            ui->EdtDeviceName->setText("B1");
            ui->BtnSave->click();
        });
        window.ui()->BtnNewModem->click();
        QVERIFY(shown);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));
        // The main window's list shows the new line at once.
        QCOMPARE(fixture_->dm().AQbeModem->rowCount(), listed + 1);
        const QSqlRecord row = modemRecord(
            *fixture_,
            fixture_->scalar("SELECT IdModem FROM Modemy WHERE DeviceName = 'B1'").toInt());
        QCOMPARE(row.value("Baud").toInt(), 9600);
        QCOMPARE(row.value("DataBits").toInt(), 8);
        QCOMPARE(row.value("StopBits").toInt(), 1);
        QCOMPARE(row.value("Parity").toInt(), 0);
        QCOMPARE(row.value("LengthRinging").toInt(), 12);
        QCOMPARE(row.value("IntervalSms").toInt(), 30);
        QCOMPARE(row.value("DstComputer").toString(), QStringLiteral("PC1"));
        QCOMPARE(row.value("ComputerName").toString(), QStringLiteral("PC1"));
        QCOMPARE(row.value("TypeCall").toInt(), 0);
    }

    void changeFromMainWindowKeepsUnpickedLists()
    {
        // Values for GSM-A that differ from the defaults, so the dialog can be seen to load them.
        fixture_->dm().ExecuteSql("UPDATE Modemy SET LengthRinging = 7, IntervalSms = 45, Parity "
                                  "= 2 WHERE IdModem = ?",
                                  {idGsmA_});
        const int idOdd = addModem(*fixture_, "GSM-odd", "PC1", 5, "", 2);
        // 13 times 5 gives 65, which the ringing list does not offer, and 50 is not offered for
        // SMS either.
        fixture_->dm().ExecuteSql(
            "UPDATE Modemy SET LengthRinging = 13, IntervalSms = 50 WHERE IdModem = ?", {idOdd});
        TFrmMain window(fixture_->dm(), {});
        BoxRecorder boxes;
        window.show();
        // The main window must finish its first activation before the list is used.
        QTRY_VERIFY(window.firstActivationDone());
        SqlDataSet* list = fixture_->dm().AQbeModem;
        // Finds the line's row by id and makes it current, so the edit button opens that line.
        auto select = [&](int idModem) {
            const int row = list->locate("IdModem", idModem);
            QVERIFY(row >= 0);
            window.ui()->DbGridModemy->setCurrentIndex(
                window.ui()->DbGridModemy->model()->index(row, 0));
        };

        select(idGsmA_);
        whenDialogShown([&](TFrmModem& dialog) {
            auto* ui = dialog.ui();
            QCOMPARE(dialog.OrigComPort, 3);
            QVERIFY(ui->RaBCom->isChecked());
            QCOMPARE(ui->EdtComPort->text(), QStringLiteral("3"));
            QCOMPARE(ui->CmBLengthRinging->currentText(), QStringLiteral("35"));
            QCOMPARE(ui->CmBIntervalSms->currentText(), QStringLiteral("45"));
            QCOMPARE(ui->CmBParity->currentText(), QStringLiteral("Sudá"));
            QCOMPARE(ui->CmBTypeCall->currentText(), pageCaptions[2]);
            ui->BtnCancel->click();
        });
        window.ui()->BtnEditModem->click();
        // frmModemOf finds the dialog as a child of the main window once exec has returned.
        QCOMPARE(frmModemOf(window)->result(), int(QDialog::Rejected));

        select(idOdd);
        whenDialogShown([&](TFrmModem& dialog) {
            // With no matching item the ringing combo is left at -1, and the SMS combo shows 30.
            QCOMPARE(dialog.ui()->CmBLengthRinging->currentIndex(), -1);
            QCOMPARE(dialog.ui()->CmBIntervalSms->currentText(), QStringLiteral("30"));
            dialog.ui()->BtnSave->click();
        });
        window.ui()->BtnEditModem->click();
        QCOMPARE(frmModemOf(window)->result(), int(QDialog::Accepted));
        const QSqlRecord row = modemRecord(*fixture_, idOdd);
        // Saving without picking keeps the stored 13 and 50 instead of writing the shown 30.
        QCOMPARE(row.value("LengthRinging").toInt(), 13);
        QCOMPARE(row.value("IntervalSms").toInt(), 50);
        window.close();
    }

    void removeAsksAndHidesTheRow()
    {
        TFrmMain window(fixture_->dm(), {});
        SqlDataSet* list = fixture_->dm().AQbeModem;
        // The list shows this computer's lines that are not removed: GSM-A and Board-S.
        QCOMPARE(list->rowCount(), 2);
        const int row = list->locate("IdModem", idGsmA_);
        window.ui()->DbGridModemy->setCurrentIndex(
            window.ui()->DbGridModemy->model()->index(row, 0));
        BoxRecorder boxes(QMessageBox::No);
        window.ui()->BtnDeleteModem->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text,
                 QStringLiteral("Opravdu vymazat modem:\rGSM-A na portu COM3?"));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Question);
        QCOMPARE(boxes.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // Answering No leaves the list as it was.
        QCOMPARE(list->rowCount(), 2);

        boxes.answer(QMessageBox::Yes);
        window.ui()->BtnDeleteModem->click();
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->locate("IdModem", idGsmA_), -1);
        // The row stays in the table with Deleted set. Only the list hides it.
        QCOMPARE(modemCount(*fixture_), 4);
        QCOMPARE(modemRecord(*fixture_, idGsmA_).value("Deleted").toInt(), 1);
        QVERIFY(window.ui()->BtnEditModem->isEnabled());

        // The recorder still answers Yes, so Board-S goes too, leaving the list empty and both
        // buttons disabled.
        window.ui()->BtnDeleteModem->click();
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(!window.ui()->BtnEditModem->isEnabled());
        QVERIFY(!window.ui()->BtnDeleteModem->isEnabled());
    }

    void newBoardIsSavedAndOpened()
    {
        SimulatedUsb usb;
        const QString serial = BoardSimulator::boardSerial(1);
        QVERIFY(usb.simulator.addBoard(serial));
        TFrmMain window(fixture_->dm(), {});
        BoxRecorder boxes;
        bool offered = false;
        // A board that no line claims is offered in the dialog once the administrator has logged
        // in.
        whenDialogShown([&](TFrmModem& dialog) {
            offered = true;
            auto* ui = dialog.ui();
            QVERIFY(dialog.IsNewLine);
            QVERIFY(dialog.EditedLine);
            QVERIFY(!dialog.EditedLine->Active);
            QCOMPARE(ui->EdtDeviceName->text(), serial);
            QVERIFY(ui->EdtDeviceName->isReadOnly());
            QVERIFY(!ui->GrBLineKind->isEnabled());
            QVERIFY(ui->RaBUsb->isChecked());
            QCOMPARE(ui->CmBLengthRinging->currentText(), QStringLiteral("30"));
            QCOMPARE(ui->CmBParity->currentText(), QStringLiteral("Žádná"));
            QCOMPARE(ui->CmBTypeCall->currentIndex(), -1);
            ui->EdtModemName->setText("Halvox 1");
            pick(ui->CmBTypeCall, pageCaptions[0]);
            // Ticking AT@GLW1 makes it the last of the preparation commands.
            clickCell(dialog, 8, 0);
            ui->BtnSave->click();
        });
        window.show();
        logInAdministrator(*fixture_, window);
        QTRY_VERIFY(offered);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));
        TModemInfo* line = window.receivingLines().lines().FindLineByDevice(serial);
        QVERIFY(line);
        const QStringList preparation = {"AT@RESET",  "AT@AUTO", "AT@TYPE1",
                                         "AT@TIME06", "AT@MOD?", "AT@GLW1"};
        QTRY_COMPARE(usb.simulator.commandLog(serial), preparation);
        // A CommandIndex of -1 means the command queue has finished.
        QTRY_COMPARE(line->CommandIndex, -1);
        QVERIFY(line->Active);
        const int id =
            fixture_->scalar("SELECT IdModem FROM Modemy WHERE DeviceName = ?", {serial}).toInt();
        QCOMPARE(line->IdModem, id);
        // The 30 the dialog showed is stored as 6.
        QCOMPARE(modemRecord(*fixture_, id).value("LengthRinging").toInt(), 6);
        QCOMPARE(fixture_->dm().GetSetting(serial + "|AT@GLW1"), QStringLiteral("TRUE"));

        // The send button of the changed line goes to the open board at once.
        QVERIFY(usb.simulator.clearCommandLog(serial));
        const int row = fixture_->dm().AQbeModem->locate("IdModem", id);
        window.ui()->DbGridModemy->setCurrentIndex(
            window.ui()->DbGridModemy->model()->index(row, 0));
        whenDialogShown([&](TFrmModem& dialog) {
            QCOMPARE(dialog.EditedLine, line);
            QTableWidget* grid = dialog.ui()->StrGridModemCommands;
            // Row 2 is Options[1], AT@AUTO. Its send button writes to the open board at once.
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 2, 3));
            QVERIFY(line->Options[1].Pressed);
            QTRY_COMPARE(usb.simulator.commandLog(serial), QStringList{"AT@AUTO"});
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 2, 3));
            QVERIFY(!line->Options[1].Pressed);
            QTRY_COMPARE(line->CommandIndex, -1);
            dialog.ui()->BtnCancel->click();
        });
        window.ui()->BtnEditModem->click();
        // The administrator is still logged in: the program is stopped as from outside.
        window.StopFromOutside();
    }

    // Cancelling leaves the line known but inactive, with no database row and no commands sent.
    void cancelledNewBoardStaysInactive()
    {
        SimulatedUsb usb;
        const QString serial = BoardSimulator::boardSerial(2);
        QVERIFY(usb.simulator.addBoard(serial));
        TFrmMain window(fixture_->dm(), {});
        bool offered = false;
        whenDialogShown([&](TFrmModem& dialog) {
            offered = true;
            dialog.ui()->BtnCancel->click();
        });
        window.show();
        logInAdministrator(*fixture_, window);
        QTRY_VERIFY(offered);
        TModemInfo* line = window.receivingLines().lines().FindLineByDevice(serial);
        QVERIFY(line);
        QVERIFY(!line->Active);
        QCOMPARE(
            fixture_->scalar("SELECT count(*) FROM Modemy WHERE DeviceName = ?", {serial}).toInt(),
            0);
        QVERIFY(usb.simulator.commandLog(serial).isEmpty());
        // The administrator is still logged in: the program is stopped as from outside.
        window.StopFromOutside();
    }

private:
    // Assumes the main window keeps one TFrmModem as its child.
    static TFrmModem* frmModemOf(TFrmMain& window) { return window.findChild<TFrmModem*>(); }

    // One pseudo-terminal for each of COM3 to COM6, created with the test object before
    // initTestCase.
    PseudoTerminal ptys_[4];
    std::unique_ptr<DispatcherFixture> fixture_;
    // Set by init for each test.
    int idGsmA_ = 0;
    int idBoardS_ = 0;
};

// QTEST_MAIN creates the application that the widgets and the dialog's modal loop need.
QTEST_MAIN(TestLineDialog)
#include "tst_linedialog.moc"
