/*
 * Main window. Each program-requested show searches for devices and shows their count. Button5
 * closes the link, searches again, runs the board choice dialog and opens the chosen board. The
 * four function buttons are enabled only when that succeeds. The other buttons open the parameter,
 * terminal, recorder and firmware windows modally through the pointers from setWindows, and a null
 * pointer makes the button do nothing. The recorder opens only when audioOutputCheck reports a
 * sound output.
 */
#include "TForm3.h"

#include "MessageBoxes.h"
#include "ParvelLink.h"
#include "ProgramVersion.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm4.h"
#include "TForm5.h"
#include "TForm6.h"
#include "ui_TForm3.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QShowEvent>

namespace {

bool systemHasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

// One pointer serves every TForm3. setAudioOutputCheck replaces it, and passing null restores the
// system check.
bool (*audioOutputCheck)() = systemHasAudioOutput;

// The banner's picture: a board with its USB plug, drawn so that no image file is needed.
QPixmap bannerPicture()
{
    // A 72 by 48 transparent picture. The board spans x 4 to 52 and the plug x 52 to 68, so the
    // plug touches the board's right edge.
    QPixmap picture(72, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2e, 0x8b, 0x57));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRoundedRect(4, 6, 48, 36, 4, 4);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    painter.drawRect(14, 16, 20, 14);
    painter.setBrush(QColor(0xc0, 0xc0, 0xc0));
    painter.drawRect(52, 18, 16, 12);
    return picture;
}

} // namespace

TForm3::TForm3(ParvelLink& link, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TForm3>()), m_link(link)
{
    m_ui->setupUi(this);
    m_ui->Image1->setPixmap(bannerPicture());
    initConnections();
}

TForm3::~TForm3() = default;

void TForm3::setAudioOutputCheck(bool (*check)())
{
    audioOutputCheck = check ? check : systemHasAudioOutput;
}

void TForm3::initConnections()
{
    connect(m_ui->Button5, &QPushButton::clicked, this, &TForm3::Button5Click);
    connect(m_ui->Button6, &QPushButton::clicked, this, &TForm3::Button6Click);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    // Button4 closes the main window directly, with no handler of its own.
    connect(m_ui->Button4, &QPushButton::clicked, this, &QWidget::close);
}

void TForm3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm3::FormShow()
{
    setWindowTitle(ProgramVersion::caption());
    m_link.FindDevices();
    // The device count is shown in the small, plain style, and the leading spaces are part of the
    // text.
    setStatus(QStringLiteral("                        Number of connected devices = ") +
                  QString::number(m_link.FtdiCount),
              false);
}

void TForm3::setStatus(const QString& text, bool big)
{
    QFont font = m_ui->Label1->font();
    // The big style, 14 pt bold, shows a board's serial. The small style, 9 pt plain, shows the
    // device count.
    font.setPointSize(big ? 14 : 9);
    font.setBold(big);
    m_ui->Label1->setFont(font);
    m_ui->Label1->setText(text);
}

void TForm3::setFunctionButtonsEnabled(bool enabled)
{
    m_ui->Button6->setEnabled(enabled);
    m_ui->Button1->setEnabled(enabled);
    m_ui->Button2->setEnabled(enabled);
    m_ui->Button3->setEnabled(enabled);
}

void TForm3::showStatusAfterFailure()
{
    // value() gives an empty string when SelIndex is outside Serials, so the label is then blank.
    setStatus(m_link.Serials.value(m_link.SelIndex), true);
    setFunctionButtonsEnabled(false);
}

void TForm3::Button5Click()
{
    // The link is closed and the buttons disabled first, so any failure below leaves no board
    // open.
    m_link.CloseLink();
    setFunctionButtonsEnabled(false);
    m_link.FindDevices();
    // Only TForm4's Select sets Selected, so cancelling or closing the choice counts as no
    // selection.
    m_link.Selected = false;
    if (m_link.CountBoards() == 0) {
        m_link.SelIndex = 0;
        // Slot 0 is emptied and selected, so showStatusAfterFailure shows a blank big label.
        m_link.Serials[0].clear();
        showStatusAfterFailure();
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("None of USB device not found"));
        return;
    }
    // Without a choice window, Selected stays false and the "not selected" warning follows.
    if (m_windows.choice)
        m_windows.choice->exec();
    if (!m_link.Selected) {
        m_link.SelIndex = 0;
        m_link.Serials[0].clear();
        showStatusAfterFailure();
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("USB device not selected"));
        return;
    }
    QString message;
    // OpenLink fills message when it fails. The function buttons then stay disabled.
    if (m_link.OpenLink(&message) != ParvelLink::OpenFailure::None) {
        showStatusAfterFailure();
        ShowMessageBox(this, QMessageBox::Warning, message);
        return;
    }
    setStatus(m_link.chosenSerial(), true);
    setFunctionButtonsEnabled(true);
}

void TForm3::Button6Click()
{
    if (m_windows.parameters)
        m_windows.parameters->exec();
}

void TForm3::Button1Click()
{
    if (m_windows.terminal)
        m_windows.terminal->exec();
}

void TForm3::Button2Click()
{
    // The check runs on each click, so an output connected later is found.
    if (!audioOutputCheck()) {
        ShowMessageBox(this, QMessageBox::Warning,
                       QStringLiteral("It is impossible to play sound files, a sound card isn't "
                                      "installed"));
        return;
    }
    if (m_windows.recorder)
        m_windows.recorder->exec();
}

void TForm3::Button3Click()
{
    if (m_windows.firmware)
        m_windows.firmware->exec();
}
