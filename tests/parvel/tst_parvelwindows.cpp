// Parvel's windows offscreen against the board simulator: the main window and the board
// choice, the parameter window and the test terminal, driven as a technician drives them.
// PARVEL_SCREENSHOTS=DIR keeps pictures of the windows there.

#include "FT232.h"
#include "HalvIni.h"
#include "ParvelWindows.h"
#include "fixture_ParvelDesk.h"
#include "ui_TForm1.h"
#include "ui_TForm2.h"
#include "ui_TForm3.h"
#include "ui_TForm4.h"
#include "ui_TForm6.h"

#include <QtTest>

namespace {

// Drives the Parvel windows offscreen the way a technician would, by clicking buttons and typing,
// and checks both what the windows show and what the simulated board received. Each test builds a
// ParvelDesk or a bare SimBus before ParvelWindows. It then opens the link through the desk helper
// or through the main window's device search, and works one window: form3 for the search and
// choice, form6 for parameters, form1 for the terminal, or form2 for firmware. Message boxes are
// caught by m_boxes instead of being shown, so their texts can be compared and their answers set
// ahead. Closing form1 and form2 stores their fields in HALV.ini.
const QString Board1 = ParvelDesk::Board1;
const QString Board2 = ParvelDesk::Board2;

} // namespace

class TestParvelWindows : public QObject
{
    Q_OBJECT

private:
    // A fresh catcher is made in init and dropped in cleanup, so each test starts with no caught
    // texts.
    std::unique_ptr<MessageCatcher> m_boxes;

    // Select device, answered in the choice dialog with serial (empty: Cancel).
    void selectDevice(ParvelWindows& windows, const QString& serial, QStringList* offered = nullptr)
    {
        // The zero-delay timer is queued before the click below and runs once an event loop turns,
        // so it answers the choice dialog that the click brings up. It reads the offered serials
        // from the combo box, takes a picture, and then presses Button1 to cancel when the serial
        // is empty or Button2 to confirm the chosen one.
        QTimer::singleShot(0, &windows.form4, [&windows, serial, offered] {
            Ui::TForm4* ui = windows.form4.ui();
            if (offered) {
                for (int item = 0; item < ui->ComboBox1->count(); ++item)
                    *offered << ui->ComboBox1->itemText(item);
            }
            screenshot(windows.form4, QStringLiteral("board-choice"));
            if (serial.isEmpty()) {
                ui->Button1->click();
                return;
            }
            ui->ComboBox1->setCurrentText(serial);
            ui->Button2->click();
        });
        // Button5 is the main window's device search, and the timer above must already be queued
        // when it is clicked.
        windows.form3.ui()->Button5->click();
    }

    bool functionButtonsEnabled(ParvelWindows& windows)
    {
        // True only when all four function buttons are enabled, which the tests expect only after
        // a successful open.
        Ui::TForm3* ui = windows.form3.ui();
        return ui->Button6->isEnabled() && ui->Button1->isEnabled() && ui->Button2->isEnabled() &&
               ui->Button3->isEnabled();
    }

private slots:
    void init() { m_boxes = std::make_unique<MessageCatcher>(); }
    void cleanup() { m_boxes.reset(); }

    void mainWindowFindsTheBoards()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        windows.form3.show();
        QCOMPARE(windows.form3.windowTitle(), QStringLiteral("Parvel  - V 0.01.00.00"));
        // The count shows all four FTDI devices on the bus, not just the two boards, and Button6
        // stays disabled until one is chosen.
        QCOMPARE(windows.form3.ui()->Label1->text(),
                 QStringLiteral("                        Number of connected devices = 4"));
        QVERIFY(!windows.form3.ui()->Button6->isEnabled());
        screenshot(windows.form3, QStringLiteral("main-start"));

        QStringList offered;
        selectDevice(windows, Board2, &offered);
        QCOMPARE(offered, (QStringList{Board1, Board2})); // only the boards
        QVERIFY(m_boxes->texts.isEmpty());
        // After a choice, the label shows the chosen serial in bold, the buttons come on, and the
        // board is open in the simulator.
        QCOMPARE(windows.form3.ui()->Label1->text(), Board2);
        QVERIFY(windows.form3.ui()->Label1->font().bold());
        QVERIFY(functionButtonsEnabled(windows));
        QVERIFY(desk.simulator().isOpen(Board2));
        screenshot(windows.form3, QStringLiteral("main-selected"));

        selectDevice(windows, QString()); // Cancel closes the open link first
        // Cancelling empties the first serial slot and reports that no device is selected; the
        // board closes a moment later, hence the poll.
        QCOMPARE(m_boxes->texts, QStringList{"USB device not selected"});
        QCOMPARE(windows.link.Serials[0], QString());
        QVERIFY(!functionButtonsEnabled(windows));
        QVERIFY(waitFor([&] { return !desk.simulator().isOpen(Board2); }));

        selectDevice(windows, Board1); // a second search refills the slots
        QCOMPARE(windows.link.Serials[0], ParvelDesk::OddSerial);
        QVERIFY(desk.simulator().isOpen(Board1));
    }

    void noBoardAndBoardInUse()
    {
        SimBus bus;
        ParvelWindows windows;
        windows.form3.show();
        // On an empty bus the search button alone gives the not-found message and leaves the
        // function buttons off.
        windows.form3.ui()->Button5->click();
        QCOMPARE(m_boxes->texts, QStringList{"None of USB device not found"});
        QVERIFY(!functionButtonsEnabled(windows));

        QVERIFY(bus.simulator().addBoard(Board1));
        TFT232 dispatcher(Board1);
        m_boxes->texts.clear();
        // The board now exists but is held by the TFT232 dispatcher, so the choice goes through in
        // the dialog while the open fails with the in-use message. The label still shows the
        // chosen serial, and the buttons stay off.
        selectDevice(windows, Board1);
        QCOMPARE(m_boxes->texts.size(), 1);
        QVERIFY2(m_boxes->texts[0].startsWith("USB device HLV0001 not connected - it is in use"),
                 qPrintable(m_boxes->texts[0]));
        QCOMPARE(windows.form3.ui()->Label1->text(), Board1);
        QVERIFY(!functionButtonsEnabled(windows));
    }

    void parameterWindowWritesTheBoard()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        // The link is opened directly through the desk, so form6 finds a board without the main
        // window's search.
        QVERIFY(desk.open(windows.link, Board1));
        TForm6& form = windows.form6;
        Ui::TForm6* ui = form.ui();
        // ComboBox8 and the second radio button are changed before showing, so the write below can
        // be checked against them.
        QCOMPARE(ui->ComboBox2->currentText(), QStringLiteral("10.0"));
        ui->ComboBox8->setCurrentText(QStringLiteral("150"));
        ui->RadioButton2->setChecked(true);
        form.show();
        QCOMPARE(ui->Label46->text(), Board1);
        // Button1 is disabled at once and Button2 comes back only when the writing has ended, so
        // Button2's re-enabling marks the end of the run. The board then has 20 commands, with P06
        // seventh and MOD eighteenth, and the checked second radio button came out as mode 0.
        ui->Button2->click();
        QVERIFY(!ui->Button1->isEnabled());
        QVERIFY(waitFor([&] { return ui->Button2->isEnabled(); }));
        QVERIFY(m_boxes->texts.isEmpty());
        const QStringList log = desk.simulator().commandLog(Board1);
        QCOMPARE(log.size(), 20);
        QCOMPARE(log[6], QStringLiteral("AT@P0610"));
        QCOMPARE(log[17], QStringLiteral("AT@MOD0"));
        QCOMPARE(desk.simulator().parameters(Board1)["MOD"], QStringLiteral("0"));
        screenshot(form, QStringLiteral("parameters"));

        // The board now answers ERR to any command matching AT@P06*, so the next write shows one
        // box naming P06.
        QVERIFY(desk.simulator().setAnswer(Board1, BoardAnswer::Error, QStringLiteral("AT@P06*")));
        ui->Button2->click();
        QVERIFY(waitFor([&] { return ui->Button2->isEnabled(); }));
        QCOMPARE(m_boxes->texts, QStringList{"Error value - P06"});

        m_boxes->texts.clear();
        QVERIFY(desk.simulator().setAnswer(Board1, BoardAnswer::Normal));
        ui->Button1->click(); // Default setting
        // Default setting puts the combo and Edit15 back to 100 and 66 while the mode buttons stay
        // as set, and it ends by sending AT@DEFAULT once Button1 is enabled again.
        QCOMPARE(ui->ComboBox8->currentText(), QStringLiteral("100"));
        QCOMPARE(ui->Edit15->text(), QStringLiteral("66"));
        QVERIFY(ui->RadioButton2->isChecked()); // the modes are left alone
        QVERIFY(waitFor([&] { return ui->Button1->isEnabled(); }));
        QVERIFY(m_boxes->texts.isEmpty());
        QCOMPARE(desk.simulator().commandLog(Board1).last(), QStringLiteral("AT@DEFAULT"));
        form.close();
    }

    void parameterWindowKeys()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board1));
        TForm6& form = windows.form6;
        Ui::TForm6* ui = form.ui();
        form.show();
        // Key clicks need the window exposed, or they may not reach the focused widget.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ui->ComboBox3->setFocus();
        QTest::keyClicks(ui->ComboBox3, QStringLiteral("79"));
        QCOMPARE(ui->ComboBox3->currentText(), QStringLiteral("2")); // typing changes nothing
        ui->Edit15->clear();
        ui->Edit15->setFocus();
        // Edit15 keeps only digits, asterisks and hashes: from 1a*b#2x34567 the letters are
        // dropped, and the rest stops at six characters, giving 1*#234.
        QTest::keyClicks(ui->Edit15, QStringLiteral("1a*b#2x34567"));
        QCOMPARE(ui->Edit15->text(), QStringLiteral("1*#234")); // six characters at most
        QTest::keyClick(ui->Edit15, Qt::Key_Backspace);
        QCOMPARE(ui->Edit15->text(), QStringLiteral("1*#23"));

        ui->Edit15->clear();
        // Moving focus away from an empty Edit15 shows one box and puts the focus back; the field
        // is then filled again, so the later checks start from a valid value.
        ui->ComboBox1->setFocus(); // leaving the empty text
        QCOMPARE(m_boxes->texts, QStringList{"You must fill in this field"});
        QVERIFY(ui->Edit15->hasFocus());
        ui->Edit15->setText(QStringLiteral("66"));

        ui->CheckBox1->setChecked(false);
        form.close();
        form.show();
        QVERIFY(ui->CheckBox1->isChecked()); // checked again at every opening
        form.close();
    }

    // No. 16 must be filled with its own characters; otherwise nothing reaches the board.
    void unfitConfirmationIsNeverSent_data()
    {
        QTest::addColumn<QString>("text");
        // The rows are an empty text, only blanks, a letter, and a blank between digits; each must
        // be refused by the write button's own check.
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("a letter") << "6a6";
        QTest::newRow("a blank inside") << "1 2";
    }

    void unfitConfirmationIsNeverSent()
    {
        QFETCH(QString, text);
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board1));
        TForm6& form = windows.form6;
        Ui::TForm6* ui = form.ui();
        form.show();
        ui->Edit15->setText(text); // as a stored or pasted text may come, past the validator
        ui->Button2->click();
        // The write is refused before it starts: one box appears, Button2 stays enabled, and
        // Timer1 never starts.
        QCOMPARE(m_boxes->texts, QStringList{"You must fill in this field"});
        QVERIFY(ui->Button2->isEnabled());
        QVERIFY(!form.Timer1.isActive());
        // 300 ms gives any stray sending time to reach the board before the empty command log is
        // compared.
        QTest::qWait(300);
        QCOMPARE(desk.simulator().commandLog(Board1), QStringList());
        form.close();
    }

    void terminalTalksToTheBoard()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board1));
        TForm1& form = windows.form1;
        Ui::TForm1* ui = form.ui();
        form.show();
        QCOMPARE(ui->Label4->text(), Board1);
        // Timer1 runs as soon as the terminal is shown, and the line and reply changes below are
        // all awaited with polls.
        QVERIFY(form.Timer1.isActive());

        // unchecked RTS box: RTS set; checked: cleared
        QVERIFY(waitFor([&] { return desk.simulator().lines(Board1).rts; }));
        ui->CheckBox1->setChecked(true);
        QVERIFY(waitFor([&] { return !desk.simulator().lines(Board1).rts; }));

        // Label3 shows VCC while the board's CTS bit is clear and --- once it is set.
        QVERIFY(waitFor([&] { return ui->Label3->text() == QStringLiteral("VCC"); }));
        QVERIFY(desk.simulator().setCtsBit(Board1, true));
        QVERIFY(waitFor([&] { return ui->Label3->text() == QStringLiteral("---"); }));

        ui->Edit1->setText(QStringLiteral("AT@MOD?"));
        ui->Edit2->setText(QStringLiteral("AT@XYZ"));
        // Button3 sends Edit1's text and Button4 sends Edit2's. Each reply is added to Memo1, and
        // the unknown command brings ERR.
        ui->Button3->click();
        QVERIFY(waitFor([&] { return ui->Memo1->toPlainText() == QStringLiteral("1OK"); }));
        ui->Button4->click();
        QVERIFY(waitFor([&] { return ui->Memo1->toPlainText() == QStringLiteral("1OK\nERR"); }));
        // A line the board sends unasked is added too, as a third block.
        QVERIFY(desk.simulator().sendLine(Board1, QStringLiteral("CLIP 0604123456")));
        QVERIFY(waitFor([&] { return ui->Memo1->blockCount() == 3; }));
        // A board's Czech text in code page 1250, with a bell at its end.
        QVERIFY(desk.simulator().sendBytes(Board1, "PORUCHA DVE\xd8\xcd, PATRO 3\x07\r\n"));
        QVERIFY(waitFor([&] { return ui->Memo1->blockCount() == 4; }));
        QCOMPARE(ui->Memo1->toPlainText().split(u'\n').last(),
                 QStringLiteral("PORUCHA DVEŘÍ, PATRO 3<07>"));
        // Only the two typed commands reach the board; the unasked lines go only the other way.
        QCOMPARE(desk.simulator().commandLog(Board1), (QStringList{"AT@MOD?", "AT@XYZ"}));
        screenshot(form, QStringLiteral("terminal"));

        // Button1 clears both Memo1 and Label2.
        ui->Button1->click();
        QCOMPARE(ui->Memo1->toPlainText(), QString());
        QCOMPARE(ui->Label2->text(), QString());
        QVERIFY(desk.simulator().unplug(Board1));
        // After the unplug, Button3 is clicked on each poll until Label2 shows Err.
        QVERIFY(waitFor([&] {
            ui->Button3->click();
            return ui->Label2->text() == QStringLiteral("Err");
        }));
        form.close();
    }

    void terminalKeepsItsCommands()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board1));
        TForm1& form = windows.form1;
        form.show();
        // Edit1 and Edit30 are filled and the terminal is closed, which writes HALV.ini in the
        // program folder.
        form.ui()->Edit1->setText(QStringLiteral("AT@P16*66#"));
        form.ui()->Edit30->setText(QStringLiteral("AT@NORM"));
        form.close();
        QVERIFY(QFile::exists(windows.link.ExeDir + QStringLiteral("HALV.ini")));

        // The first link is closed so that the next ParvelWindows, standing for another run, can
        // open Board1 itself and read the stored commands back.
        windows.link.CloseLink();
        ParvelWindows later; // another program run
        QVERIFY(desk.open(later.link, Board1));
        later.form1.show();
        QCOMPARE(later.form1.ui()->Edit1->text(), QStringLiteral("AT@P16*66#"));
        QCOMPARE(later.form1.ui()->Edit30->text(), QStringLiteral("AT@NORM"));
        // Edit15 has no context menu at all, while Edit14 uses a custom one, as the two policies
        // show.
        QCOMPARE(later.form1.ui()->Edit15->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(later.form1.ui()->Edit14->contextMenuPolicy(), Qt::CustomContextMenu);
        // Clearing all commands and closing stores the empty fields, so a third run finds Edit1
        // empty.
        later.form1.ClearALLCommands1Click();
        later.form1.close(); // cleared fields are stored too
        later.link.CloseLink();
        ParvelWindows third;
        QVERIFY(desk.open(third.link, Board1));
        third.form1.show();
        QCOMPARE(third.form1.ui()->Edit1->text(), QString());
        third.form1.close();
    }

    void firmwareWindowLoadsTheBoard()
    {
        ParvelDesk desk;
        ParvelWindows windows;
        QVERIFY(desk.open(windows.link, Board1));
        TForm2& form = windows.form2;
        Ui::TForm2* ui = form.ui();
        form.show();
        // Before a file is loaded, the status label shows dashes and Button2 stays off.
        QCOMPARE(ui->Label1->text(), QStringLiteral("--------"));
        QCOMPARE(ui->Label3->text(), Board1);
        QVERIFY(!ui->Button2->isEnabled());

        form.openFile(QStringLiteral(PARVEL_HEX_FIXTURES "/damaged.hex"));
        QCOMPARE(m_boxes->texts.size(), 1);
        QVERIFY2(m_boxes->texts[0].startsWith(QStringLiteral("Error file\nrecord at line 5")),
                 qPrintable(m_boxes->texts[0]));
        QVERIFY(!ui->Button2->isEnabled());

        m_boxes->texts.clear();
        // The good file is shown in Memo1 from its first record on and enables Button2.
        form.openFile(QStringLiteral(PARVEL_HEX_FIXTURES "/edge.hex"));
        QVERIFY(m_boxes->texts.isEmpty());
        QVERIFY(ui->Button2->isEnabled());
        QVERIFY(ui->Memo1->toPlainText().startsWith(QStringLiteral(":020000040000FA\n")));

        m_boxes->answer = QMessageBox::Yes;                 // the confirmation, and the closing box
        QVERIFY(desk.simulator().setReplyDelay(Board1, 2)); // slow enough to be seen midway
        ui->Button2->click();
        QVERIFY(
            m_boxes->texts.value(0).startsWith(QStringLiteral("Upgrade time is cca 10minutes.")));
        QVERIFY(!ui->Button3->isEnabled());
        // The reply delay keeps the transfer slow enough for block 4 to be seen while the label
        // reads Connect, and each wait allows up to 20 s.
        QVERIFY(waitFor([&] { return form.transfer().blockIndex() >= 4; }, 20000));
        QCOMPARE(ui->Label1->text(), QStringLiteral("Connect"));
        screenshot(form, QStringLiteral("firmware-during"));
        QVERIFY(waitFor([&] { return !form.transfer().isRunning(); }, 20000));
        // When the transfer ends, the label reads Finish and the success box comes last. Button3
        // is back, Button1 is off, Memo2 holds the exchange log, and the board's loader has taken
        // 8 blocks.
        QCOMPARE(ui->Label1->text(), QStringLiteral("Finish"));
        QCOMPARE(m_boxes->texts.last(),
                 QStringLiteral("Download firmware to Halvox is successfully complete"));
        QVERIFY(ui->Button3->isEnabled() && !ui->Button1->isEnabled());
        QVERIFY(ui->Memo2->toPlainText().contains(QStringLiteral("POSLAL<=>PRIJAL")));
        QCOMPARE(desk.simulator().loaderBlocks(Board1).size(), 8);
        screenshot(form, QStringLiteral("firmware-after"));
        form.close();
        // Closing the form stores the file path under PATH and FIRM in HALV.ini, read back here
        // through HalvIni.
        QCOMPARE(HalvIni(windows.link.halvIniPath()).readText("PATH", "FIRM"),
                 QStringLiteral(PARVEL_HEX_FIXTURES "/edge.hex"));
    }
};

QTEST_MAIN(TestParvelWindows)
#include "tst_parvelwindows.moc"
