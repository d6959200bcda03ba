/*
 * Firmware window. Button1 picks a HEX file, and openFile checks it with FirmwareImage::loadFile
 * and shows its lines. Button2 turns the shown text into blocks and starts a FirmwareTransfer that
 * writes a log file. A single-shot 5 ms timer calls tick() and re-arms itself only while the
 * transfer runs without an ending. finish then shows the result and the log, and leaves Cancel as
 * the only enabled button. The chosen path is read from and written back to the ini's PATH/FIRM
 * entry.
 */
#include "TForm2.h"

#include "HalvIni.h"
#include "HexToBlocks.h"
#include "MessageBoxes.h"
#include "ParvelLink.h"
#include "ui_TForm2.h"

#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShowEvent>

namespace {

const QString PathSection = QStringLiteral("PATH");
const QString FirmKey = QStringLiteral("FIRM");

// The file's lines joined by CR LF, as the text view holds them.
QByteArray viewText(const QByteArray& file)
{
    // For "a\r\nb\r\n" the split gives "a\r", "b\r" and "". The empty last part is dropped and the
    // CRs are chopped, giving "a\r\nb". LF-only files come out with CR LF too.
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines.join("\r\n");
}

} // namespace

TForm2::TForm2(ParvelLink& link, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TForm2>()), m_link(link), m_transfer(link)
{
    m_ui->setupUi(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(TimerIntervalMs);
    Timer1.setSingleShot(true); // a tick restarts it, so ticks never overlap
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(&Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm2::FormShow()
{
    m_open = true;
    // A stored value shorter than three characters counts as none and falls back to the program's
    // folder.
    m_link.HexPath = HalvIni(m_link.halvIniPath()).readText(PathSection, FirmKey);
    if (m_link.HexPath.size() < 3)
        m_link.HexPath = m_link.ExeDir;
    m_ui->Label1->setText(QStringLiteral("--------"));
    setStatusColour(palette().color(QPalette::Window));
    m_text.clear();
    m_ui->Button1->setEnabled(true);
    m_ui->Button3->setEnabled(true);
    // Write stays disabled until openFile has accepted a file.
    m_ui->Button2->setEnabled(false);
    m_ui->Memo1->clear();
    m_ui->Label2->clear();
    m_ui->Memo2->clear();
    m_ui->ProgressBar1->setRange(0, 100);
    // ProgressBar2 counts the block within its group of ten, and ProgressBar1 counts the groups.
    m_ui->ProgressBar2->setRange(0, 10);
    m_ui->ProgressBar1->setValue(0);
    m_ui->ProgressBar2->setValue(0);
    m_ui->Label3->setText(m_link.chosenSerial());
    m_link.DrainReceiveQueue();
}

void TForm2::Button1Click()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("HEX file for Halvox"), m_link.HexPath,
        QStringLiteral("File with programm *.HEX (*.HEX *.hex *.Hex)"));
    // A cancelled dialog returns an empty path and changes nothing.
    if (!path.isEmpty())
        openFile(path);
}

void TForm2::openFile(const QString& path)
{
    // The path is kept even when the file fails, so the next dialog opens there and FormClose
    // saves it.
    m_link.HexPath = path;
    m_ui->Label2->setText(path);
    QByteArray content;
    const QString problem = FirmwareImage::loadFile(path, &content);
    // A rejected file clears the text and disables Write, so a previously opened file cannot be
    // sent instead.
    if (!problem.isEmpty()) {
        m_text.clear();
        m_ui->Memo1->clear();
        m_ui->Button2->setEnabled(false);
        ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Error file\n") + problem);
        return;
    }
    m_text = viewText(content);
    m_ui->Memo1->setPlainText(
        QString::fromLatin1(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_ui->Memo1->verticalScrollBar()->setValue(0);
    m_ui->Memo1->setFocus();
    m_ui->Button2->setEnabled(true);
}

void TForm2::Button2Click()
{
    const QString question = QStringLiteral(
        "Upgrade time is cca 10minutes.\nWhole time upgrade you mustn't interrupt connection "
        "between PC and Ondrix.\nAttention, you mustn't interrupt power supply.\n\nAre you sure "
        "upgrade new firmware into Ondrix ?");
    // Anything but Yes, including closing the box, leaves the window untouched.
    if (ShowMessageBox(this, QMessageBox::Critical, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    m_ui->Button1->setEnabled(false);
    m_ui->Button2->setEnabled(false);
    m_ui->Button3->setEnabled(false);
    const QList<QByteArray> blocks = FirmwareImage::HexToBlocks(m_text);
    // at least 1: a range of 0 to 0 would show a busy bar
    m_ui->ProgressBar1->setRange(0, qMax(1, int(blocks.size()) / 10 - 1));
    m_ui->ProgressBar2->setRange(0, 10);
    // If the log cannot be created, Open and Cancel return but Write stays disabled until a file
    // is opened again.
    if (!m_transfer.start(blocks, m_link.ExeDir + FirmwareLog::FileName)) {
        m_ui->Button1->setEnabled(true);
        m_ui->Button3->setEnabled(true);
        ShowMessageBox(this, QMessageBox::Critical,
                       QStringLiteral("Cannot write ") + m_link.ExeDir + FirmwareLog::FileName);
        return;
    }
    Timer1.start();
}

void TForm2::Button3Click()
{
    close();
}

void TForm2::setStatusColour(const QColor& colour)
{
    QPalette palette = m_ui->Label1->palette();
    palette.setColor(QPalette::Window, colour);
    m_ui->Label1->setPalette(palette);
}

void TForm2::showProgress()
{
    const int index = m_transfer.blockIndex();
    // Block index 137 shows 13 on ProgressBar1 (capped at its maximum) and 8 on ProgressBar2.
    m_ui->ProgressBar1->setValue(qMin(index / 10, m_ui->ProgressBar1->maximum()));
    m_ui->ProgressBar2->setValue(index % 10 + 1);
}

void TForm2::Timer1Timer()
{
    const FirmwareTransfer::Ending ending = m_transfer.tick();
    showProgress();
    if (m_transfer.isConnected())
        m_ui->Label1->setText(QStringLiteral("Connect"));
    // The status label's colour follows the last byte: green when written, blue on a resend,
    // magenta on a timeout. None keeps the colour it had.
    switch (m_transfer.lastFate()) {
    case FirmwareTransfer::ByteFate::Written:
        setStatusColour(QColor(0xc0, 0xdc, 0xc0));
        break;
    case FirmwareTransfer::ByteFate::Resend:
        setStatusColour(Qt::blue);
        break;
    case FirmwareTransfer::ByteFate::TimedOut:
        setStatusColour(Qt::magenta);
        break;
    case FirmwareTransfer::ByteFate::None:
        break;
    }
    // The timer is single-shot, so a transfer that stops without an ending leaves it stopped, and
    // so does any ending.
    if (ending != FirmwareTransfer::Ending::None)
        finish(ending);
    else if (m_transfer.isRunning())
        Timer1.start();
}

void TForm2::finish(FirmwareTransfer::Ending ending)
{
    m_ui->Label1->setText(FirmwareTransfer::labelText(ending));
    if (ending == FirmwareTransfer::Ending::Success) {
        // Only success fills both bars. Other endings leave them where the transfer stopped.
        m_ui->ProgressBar1->setValue(m_ui->ProgressBar1->maximum());
        m_ui->ProgressBar2->setValue(m_ui->ProgressBar2->maximum());
    }
    // After any ending only Cancel is enabled. FormShow enables Open again on the next showing.
    m_ui->Button1->setEnabled(false);
    m_ui->Button2->setEnabled(false);
    m_ui->Button3->setEnabled(true);
    QFile log(m_transfer.logPath());
    // If the log cannot be opened, Memo2 keeps what it had.
    if (log.open(QIODevice::ReadOnly))
        m_ui->Memo2->setPlainText(QString::fromLatin1(log.readAll()));
    ShowMessageBox(this,
                   ending == FirmwareTransfer::Ending::Success ? QMessageBox::Information
                                                               : QMessageBox::Critical,
                   FirmwareTransfer::message(ending));
}

void TForm2::FormClose()
{
    if (!m_open)
        return;
    m_open = false;
    Timer1.stop();
    // A transfer still running when the window closes is aborted before the path is saved.
    if (m_transfer.isRunning())
        m_transfer.abort();
    HalvIni(m_link.halvIniPath()).writeText(PathSection, FirmKey, m_link.HexPath);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TForm2::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // keys typed to the window itself are discarded; Escape still closes it
    if (event->key() == Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}
