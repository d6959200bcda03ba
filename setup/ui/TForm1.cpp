/*
 * Test terminal dialog. Thirty line edits hold commands, and each row's button sends its command
 * with CR LF. A 100 ms timer drives RTS from CheckBox1, repaints the CTS and last-send indicators
 * and feeds received bytes through a TerminalLog into Memo1. Showing the dialog resets the link's
 * buffer and send flag and loads the commands from the ini file. Closing saves them back.
 * FormClose runs from both closeEvent and done, and m_open keeps it to one run per showing.
 */
#include "TForm1.h"

#include "HalvIni.h"
#include "MessageBoxes.h"
#include "ParvelLink.h"
#include "ui_TForm1.h"

#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>

namespace {

constexpr int TimerIntervalMs = 100;
// Background of the VCC indicator.
const QColor MoneyGreen(0xc0, 0xdc, 0xc0);

void paintLabel(QLabel* label, const QString& text, const QColor& background)
{
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    label->setPalette(palette);
}

} // namespace

TForm1::TForm1(ParvelLink& link, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TForm1>()), m_link(link), m_log(link.RxBuffer)
{
    m_ui->setupUi(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(TimerIntervalMs);
    initConnections();
}

TForm1::~TForm1() = default;

QLineEdit* TForm1::field(int number) const
{
    // The lookup is by object name, so a number without a matching "EditN" gives null. Callers
    // here pass only 1 to FieldCount.
    return findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(number));
}

void TForm1::initConnections()
{
    for (int number = 1; number <= FieldCount; ++number) {
        // Button1 and Button2 are Clear and Cancel, so row n's Send is Button(n+2): field 1 pairs
        // with Button3, field 30 with Button32.
        auto* button = findChild<QPushButton*>(QStringLiteral("Button%1").arg(number + 2));
        connect(button, &QPushButton::clicked, this, [this, number] { sendField(number); });
        QLineEdit* edit = field(number);
        // Edit15 has no menu of its own, not even the standard one.
        if (number == 15) {
            edit->setContextMenuPolicy(Qt::NoContextMenu);
            continue;
        }
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint& position) { showCommandMenu(edit, position); });
    }
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::showCommandMenu(QLineEdit* edit, const QPoint& position)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Clear ALL Commands"), this, &TForm1::ClearALLCommands1Click)
        ->setObjectName(QStringLiteral("ClearALLCommands1"));
    menu.addAction(QStringLiteral("Save ALL commands"), this, &TForm1::SaveALLcommands1Click)
        ->setObjectName(QStringLiteral("SaveALLcommands1"));
    menu.addAction(QStringLiteral("Retreive ALL Commands"), this,
                   &TForm1::RetreiveALLCommands1Click)
        ->setObjectName(QStringLiteral("RetreiveALLCommands1"));
    // exec blocks until an action is chosen or the menu is dismissed. The menu lives on the stack
    // and goes when this returns.
    menu.exec(edit->mapToGlobal(position));
}

void TForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show asked for by the program resets the terminal. A spontaneous show from the window
    // system leaves its state alone.
    if (!event->spontaneous())
        FormShow();
}

void TForm1::FormShow()
{
    m_open = true;
    m_ui->CheckBox1->setChecked(false);
    m_ui->Memo1->clear();
    m_log.clear();
    m_link.RxBuffer.clear();
    // CommandsLoaded stays false until the commands have been read, so FormClose writes them back
    // only after a load.
    m_link.CommandsLoaded = false;
    m_link.LastSendOk = true;
    Timer1.start();
    m_link.DrainReceiveQueue();
    m_ui->Label4->setText(m_link.chosenSerial());
    // value(n - 1) gives an empty string past the stored list, so missing entries clear their
    // edits.
    RetreiveALLCommands1Click();
    m_link.CommandsLoaded = true;
    showIndicators();
}

void TForm1::sendField(int number)
{
    // toLatin1 makes one byte per character. The send result drives the Err indicator on the next
    // tick.
    m_link.LastSendOk = m_link.SendText(field(number)->text().toLatin1() + "\r\n");
}

void TForm1::Button1Click()
{
    m_ui->Memo1->clear();
    m_log.clear();
}

void TForm1::Button2Click()
{
    close();
}

void TForm1::showIndicators()
{
    // CTS low is shown as "VCC" on green. With no device, or CTS high, the label shows "---".
    if (m_link.Device && m_link.Device->ctsLow())
        paintLabel(m_ui->Label3, QStringLiteral("VCC"), MoneyGreen);
    else
        paintLabel(m_ui->Label3, QStringLiteral("---"), palette().color(QPalette::Button));
    if (m_link.LastSendOk)
        paintLabel(m_ui->Label2, QString(), palette().color(QPalette::Button));
    else
        paintLabel(m_ui->Label2, QStringLiteral("Err"), Qt::red);
}

void TForm1::Timer1Timer()
{
    // RTS follows the check box on every tick, so a toggle takes effect within one interval.
    if (m_link.Device)
        m_link.Device->rts(m_ui->CheckBox1->isChecked());
    showIndicators();
    // False means the lines are unchanged, so the memo is neither rewritten nor scrolled.
    if (!m_log.take(m_link.ReceiveText()))
        return;
    m_ui->Memo1->setPlainText(m_log.lines().join(QLatin1Char('\n')));
    // Keeps the newest line in view.
    m_ui->Memo1->verticalScrollBar()->setValue(m_ui->Memo1->verticalScrollBar()->maximum());
}

void TForm1::ClearALLCommands1Click()
{
    for (int number = 1; number <= FieldCount; ++number)
        field(number)->clear();
}

void TForm1::SaveALLcommands1Click()
{
    QStringList commands;
    for (int number = 1; number <= FieldCount; ++number)
        commands << field(number)->text();
    HalvIni ini(m_link.halvIniPath());
    // A failed write shows the ini's error text. The edits keep their contents.
    if (!ini.writeCommands(commands))
        ShowMessageBox(this, QMessageBox::Warning, ini.errorString());
}

void TForm1::RetreiveALLCommands1Click()
{
    const QStringList commands = HalvIni(m_link.halvIniPath()).readCommands();
    for (int number = 1; number <= FieldCount; ++number)
        field(number)->setText(commands.value(number - 1));
}

void TForm1::FormClose()
{
    // closeEvent and done can both run while closing, so only the first call stops the timer and
    // saves.
    if (!m_open)
        return;
    m_open = false;
    Timer1.stop();
    if (m_link.CommandsLoaded)
        SaveALLcommands1Click();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TForm1::done(int result)
{
    FormClose();
    QDialog::done(result);
}
