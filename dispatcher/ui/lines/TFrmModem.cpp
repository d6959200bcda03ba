/*
 * Edits one receiving line in a dialog. The ModemRow in row_ is shown in the controls, changed by
 * the lists as the operator picks items and by the text fields at save, then checked and saved
 * through LineConfiguration. PrepareNewLine, PrepareNewBoard or PrepareLineChange sets the row,
 * the original port and device name used by the check, and EditedLine, whose options the command
 * grid shows and whose commands the send buttons queue. Each show translates the dialog when the
 * language has changed and loads the options; a successful save reopens the data set and queues a
 * reconfiguration of the line.
 */
#include "TFrmModem.h"

#include "ui_TFrmModem.h"

#include "ControlAccess.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "ModemCommandDelegate.h"
#include "ReceivingLines.h"
#include "TDmMain.h"
#include "TModemInfo.h"
#include "TranslateForm.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>

#include <stdexcept>

namespace {
constexpr int columnWidths[] = {48, 243, 114, 55};
constexpr int rowHeight = 19;
constexpr int ringingUnit = 5; // LengthRinging counts seconds in fives

// A number picked from a list of numbers; null when the text is none.
QVariant listNumber(const QComboBox* list)
{
    // toInt also fails on empty text, so a list with no current item gives null as well.
    bool isNumber = false;
    const int number = list->currentText().toInt(&isNumber);
    return isNumber ? QVariant(number) : QVariant();
}
} // namespace

TFrmModem::TFrmModem(TDmMain& dataModule, ReceivingLines& receivingLines, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrmModem>()), dm_(dataModule),
      receivingLines_(receivingLines)
{
    ui_->setupUi(this);
    // The computer name is shown in the tooltip base colour; LockLineKind copies that colour to a
    // locked device name.
    QPalette information = ui_->EdtComputerName->palette();
    information.setColor(QPalette::Base, information.color(QPalette::ToolTipBase));
    ui_->EdtComputerName->setPalette(information);
    initGrid();
    initConnections();
    // The dialog starts on the board kind with the kind unlocked.
    ChooseLineKind(true);
    LockLineKind(false);
}

TFrmModem::~TFrmModem() = default;

void TFrmModem::initGrid()
{
    QTableWidget* grid = ui_->StrGridModemCommands;
    // A minimum section size of 1 lets the fixed widths and 19-pixel rows be set exactly instead
    // of being raised to the style's minimum.
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The send column holds its title and buttons named like it, both whole.
    QFont bold = grid->font();
    bold.setBold(true);
    // The bold send title plus 24 pixels replaces 55 as that column's width only when it is wider.
    const int sendWidth = QFontMetrics(bold).horizontalAdvance(GetMsg(1037)) + 24;
    int width = 0;
    for (int column = 0; column < grid->columnCount(); ++column) {
        const int columnWidth =
            column == 3 ? std::max(columnWidths[column], sendWidth) : columnWidths[column];
        grid->setColumnWidth(column, columnWidth);
        width += columnWidth;
    }
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowHeight(row, rowHeight);
    // The grid is fixed to exactly its columns and rows plus the frame on both sides, e.g.
    // rowCount × 19 pixels high, so it never scrolls.
    grid->setFixedSize(width + 2 * grid->frameWidth(),
                       grid->rowCount() * rowHeight + 2 * grid->frameWidth());
    grid->setItemDelegate(new ModemCommandDelegate(
        [this](int index) -> const LineOption* {
            const int count = EditedLine ? int(EditedLine->Options.size()) : 0;
            return index >= 0 && index < count ? &EditedLine->Options[index] : nullptr;
        },
        grid));
    // Presses on the viewport go to eventFilter, which works the pictured check boxes and send
    // buttons.
    grid->viewport()->installEventFilter(this);
}

void TFrmModem::initConnections()
{
    connect(ui_->BtnSave, &QPushButton::clicked, this, &TFrmModem::BtnSaveClick);
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &TFrmModem::BtnCancelClick);
    connect(ui_->RaBCom, &QRadioButton::clicked, this, &TFrmModem::LineKindChange);
    connect(ui_->RaBUsb, &QRadioButton::clicked, this, &TFrmModem::LineKindChange);
    // Lists write their column when the operator picks a choice, never when they are set.
    connect(ui_->CmBTypeCall, &QComboBox::activated, this,
            [this](int index) { row_.TypeCall = index; });
    connect(ui_->CmBBaud, &QComboBox::activated, this,
            [this] { row_.Baud = listNumber(ui_->CmBBaud); });
    connect(ui_->CmBDataBits, &QComboBox::activated, this,
            [this] { row_.DataBits = listNumber(ui_->CmBDataBits); });
    connect(ui_->CmBStopBits, &QComboBox::activated, this,
            [this] { row_.StopBits = listNumber(ui_->CmBStopBits); });
    connect(ui_->CmBParity, &QComboBox::activated, this,
            [this](int index) { row_.Parity = index; });
    // An empty or non-numeric choice leaves IntervalSms as it was, whereas baud and bits become
    // null in that case.
    connect(ui_->CmBIntervalSms, &QComboBox::activated, this, [this] {
        if (const QVariant seconds = listNumber(ui_->CmBIntervalSms); !seconds.isNull())
            row_.IntervalSms = seconds;
    });
    // Seconds are stored divided by five, e.g. picking 30 stores 6; integer division drops any
    // remainder.
    connect(ui_->CmBLengthRinging, &QComboBox::activated, this, [this] {
        if (const QVariant seconds = listNumber(ui_->CmBLengthRinging); !seconds.isNull())
            row_.LengthRinging = seconds.toInt() / ringingUnit;
    });
}

void TFrmModem::FillTypeCallItems(const QStringList& captions)
{
    ui_->CmBTypeCall->clear();
    // Only the first three captions are offered, so TypeCall indexes run 0 to 2, and no item is
    // current until showRow sets one.
    ui_->CmBTypeCall->addItems(captions.mid(0, 3));
    ui_->CmBTypeCall->setCurrentIndex(-1);
}

void TFrmModem::LockLineKind(bool lock)
{
    ui_->EdtDeviceName->setReadOnly(lock);
    QPalette palette = ui_->EdtDeviceName->palette();
    // A locked device name takes the information colour of the computer name and an unlocked one
    // white; locking also disables the choice of line kind.
    palette.setColor(QPalette::Base, lock ? ui_->EdtComputerName->palette().color(QPalette::Base)
                                          : QColor(Qt::white));
    ui_->EdtDeviceName->setPalette(palette);
    ui_->GrBLineKind->setEnabled(!lock);
}

void TFrmModem::startNewRow()
{
    // Common start for a new row: it clears the originals so the check treats the row as new, sets
    // 9600 baud, 8 data bits, 1 stop bit and parity index 0, and turns on editing so that choosing
    // the board kind may force those settings.
    row_ = {};
    row_.ComputerName = LiftGlobal::LocalComputerName;
    row_.Baud = 9600;
    row_.DataBits = 8;
    row_.StopBits = 1;
    row_.Parity = 0;
    OrigComPort = 0;
    OrigDeviceName.clear();
    IsNewLine = true;
    rowEditing_ = true;
}

void TFrmModem::PrepareNewLine()
{
    startNewRow();
    row_.DstComputer = LiftGlobal::LocalComputerName;
    // 60 seconds is stored as 12 units, and showRow shows it as 60 again.
    row_.LengthRinging = 60 / ringingUnit;
    row_.IntervalSms = 30;
    LockLineKind(false);
    // A new line has no live counterpart, so a TModemInfo owned by the dialog carries its options.
    newLine_ = std::make_unique<TModemInfo>();
    EditedLine = newLine_.get();
    showRow();
}

void TFrmModem::PrepareNewBoard(const QString& serial, TModemInfo* line)
{
    startNewRow();
    row_.DeviceName = serial;
    // The default ringing of 30 seconds is stored as 6 units.
    row_.LengthRinging = 30 / ringingUnit;
    LockLineKind(true);
    EditedLine = line;
    showRow();
    // A board cannot be saved as a serial line, and the kind is locked.
    ChooseLineKind(true);
}

void TFrmModem::PrepareLineChange(const QSqlRecord& record, TModemInfo* line)
{
    // The original port and device name are kept so the check can tell the row's own values from
    // another line's. IsNewLine is cleared only after showRow.
    row_ = ModemRow::fromRecord(record);
    EditedLine = line;
    rowEditing_ = true;
    OrigComPort = row_.ComPort.toInt();
    OrigDeviceName = row_.DeviceName;
    showRow();
    IsNewLine = false;
    if (!OrigDeviceName.isEmpty()) {
        // With editing on, choosing the board kind overwrites the loaded baud, bits and parity
        // with the fixed board settings.
        ChooseLineKind(true);
        LockLineKind(true);
    } else {
        ChooseLineKind(false);
    }
}

void TFrmModem::selectText(QComboBox* list, const QVariant& number)
{
    // A null number clears the choice, and so does a value missing from the list, because findText
    // gives -1.
    list->setCurrentIndex(number.isNull() ? -1 : list->findText(QString::number(number.toInt())));
}

void TFrmModem::showRow()
{
    ui_->EdtComputerName->setText(row_.ComputerName);
    ui_->EdtModemName->setText(row_.ModemName);
    ui_->EdtPhoneNumber->setText(row_.PhoneNumber);
    ui_->EdtDstComputer->setText(row_.DstComputer);
    // A null port is shown as empty text, not 0.
    ui_->EdtComPort->setText(row_.ComPort.isNull() ? QString() : row_.ComPort.toString());
    ui_->EdtPin->setText(row_.Pin);
    ui_->EdtDeviceName->setText(row_.DeviceName);
    const int typeCall = row_.TypeCall.isNull() ? -1 : row_.TypeCall.toInt();
    // An index at or past the item count, e.g. a stored TypeCall of 3 with three items, shows no
    // choice.
    ui_->CmBTypeCall->setCurrentIndex(typeCall < ui_->CmBTypeCall->count() ? typeCall : -1);
    const int parity = row_.Parity.isNull() ? -1 : row_.Parity.toInt();
    ui_->CmBParity->setCurrentIndex(parity < ui_->CmBParity->count() ? parity : -1);
    selectText(ui_->CmBBaud, row_.Baud);
    selectText(ui_->CmBDataBits, row_.DataBits);
    selectText(ui_->CmBStopBits, row_.StopBits);
    selectText(ui_->CmBLengthRinging,
               row_.LengthRinging.isNull() ? QVariant() : row_.LengthRinging.toInt() * ringingUnit);
    selectText(ui_->CmBIntervalSms, row_.IntervalSms);
    // An interval missing from the list is shown as 30 only; row_.IntervalSms keeps its value
    // until the operator picks one.
    if (ui_->CmBIntervalSms->currentIndex() < 0)
        ui_->CmBIntervalSms->setCurrentIndex(ui_->CmBIntervalSms->findText(QStringLiteral("30")));
}

// The text fields reach the row only at save. The port is not copied here; BtnSaveClick passes it
// to CheckRow as text.
void TFrmModem::readTexts()
{
    row_.ModemName = ui_->EdtModemName->text();
    row_.PhoneNumber = ui_->EdtPhoneNumber->text();
    row_.DstComputer = ui_->EdtDstComputer->text();
    row_.Pin = ui_->EdtPin->text();
    row_.DeviceName = ui_->EdtDeviceName->text();
}

void TFrmModem::ChooseLineKind(bool usb)
{
    ui_->RaBUsb->setChecked(usb);
    ui_->RaBCom->setChecked(!usb);
    LineKindChange();
}

void TFrmModem::LineKindChange()
{
    const bool usb = ui_->RaBUsb->isChecked();
    ui_->PnlUsbOptions->setVisible(usb);
    SetPanelEnabled(ui_->PnlCom, !usb);
    SetPanelEnabled(ui_->PnlUsb, usb);
    // The serial settings are forced only when the board kind is chosen while a row is being
    // edited; after done() the radio buttons change nothing in the row.
    if (!usb || !rowEditing_)
        return;
    // A board talks at these settings whatever the row held.
    row_.Baud = 9600;
    row_.DataBits = 8;
    row_.StopBits = 1;
    row_.Parity = 0;
    selectText(ui_->CmBBaud, row_.Baud);
    selectText(ui_->CmBDataBits, row_.DataBits);
    selectText(ui_->CmBStopBits, row_.StopBits);
    // Parity is set by index, as in showRow, instead of by its text.
    ui_->CmBParity->setCurrentIndex(0);
}

void TFrmModem::showEvent(QShowEvent* event)
{
    // FormShow runs before the base class handles each show.
    FormShow();
    QDialog::showEvent(event);
}

void TFrmModem::FormShow()
{
    try {
        // Translation runs only when the current language differs from the last one applied, so
        // repeated shows don't translate again.
        if (translatedLanguage_ != LiftGlobal::CurrentLanguageId) {
            TranslateForm(this, nullptr, LiftGlobal::CurrentLanguageId, false, nullptr, 0,
                          dm_.ADOConnMain());
            translatedLanguage_ = LiftGlobal::CurrentLanguageId;
        }
        if (EditedLine) {
            // The options of the trimmed device name in the field are loaded into the edited line.
            // An exception is reported, and the dialog still opens.
            LineConfiguration(dm_, receivingLines_.lines())
                .LoadOptions(ui_->EdtDeviceName->text().trimmed(), EditedLine->Options);
        }
    } catch (const std::exception& error) {
        ShowMessageBox(this, QMessageBox::Critical, QString::fromUtf8(error.what()));
    }
    // The grid repaints even after a failure, showing whatever options the line holds.
    ui_->StrGridModemCommands->viewport()->update();
}

bool TFrmModem::eventFilter(QObject* watched, QEvent* event)
{
    // Presses and releases on the grid's viewport are consumed, so the table never selects or
    // edits cells; a quick double click counts as another press.
    if (watched == ui_->StrGridModemCommands->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: // the second press of a quick double click
            StrGridModemCommandsMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            StrGridModemCommandsMouseUp();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmModem::StrGridModemCommandsMouseDown(const QPoint& position)
{
    const QModelIndex cell = ui_->StrGridModemCommands->indexAt(position);
    // Row 0 is the header, and rows 1 to the option count map to Options[row − 1], e.g. row 3 to
    // Options[2].
    if (!EditedLine || !cell.isValid() || cell.row() < 1 ||
        cell.row() > int(EditedLine->Options.size()))
        return;
    LineOption& option = EditedLine->Options[cell.row() - 1];
    if (cell.column() == 0 && option.ShowsCheckBox) {
        option.Enabled = !option.Enabled;
    } else if (cell.column() == 3 && option.HasSendButton) {
        // The option looks pressed until the mouse is released. Its command and expected answer
        // are queued on the line, and sending starts only when none is in progress, which a
        // CommandIndex below 0 marks.
        option.Pressed = true;
        EditedLine->appendCommand({option.Command, option.Answer});
        if (EditedLine->CommandIndex < 0) {
            EditedLine->CommandIndex = 0;
            EditedLine->SendNextCommand();
        }
    } else {
        // A click anywhere else changes nothing and skips the repaint.
        return;
    }
    ui_->StrGridModemCommands->viewport()->update();
}

void TFrmModem::StrGridModemCommandsMouseUp()
{
    if (!EditedLine)
        return;
    bool released = false;
    // Every option is released, not only the pressed one, because the release can come anywhere; a
    // repaint follows only when one was pressed.
    for (LineOption& option : EditedLine->Options) {
        released = released || option.Pressed;
        option.Pressed = false;
    }
    if (released)
        ui_->StrGridModemCommands->viewport()->update();
}

// Maps the field that a refusal names to the control that gets the focus; None gives null, and the
// focus then stays where it is.
QWidget* TFrmModem::control(LineConfiguration::Field field) const
{
    switch (field) {
    case LineConfiguration::Field::ModemName:
        return ui_->EdtModemName;
    case LineConfiguration::Field::TypeCall:
        return ui_->CmBTypeCall;
    case LineConfiguration::Field::ComPort:
        return ui_->EdtComPort;
    case LineConfiguration::Field::DeviceName:
        return ui_->EdtDeviceName;
    case LineConfiguration::Field::None:
        break;
    }
    return nullptr;
}

void TFrmModem::BtnSaveClick()
{
    // The texts are read first so that CheckRow sees them. Afterwards the fields show row_'s
    // ModemName and, for a board, DeviceName as they stand after the check, before any refusal is
    // shown.
    readTexts();
    const bool serialLine = ui_->RaBCom->isChecked();
    LineConfiguration configuration(dm_, receivingLines_.lines());
    try {
        const LineConfiguration::Refusal refusal = configuration.CheckRow(
            row_, serialLine, ui_->EdtComPort->text(), {IsNewLine, OrigComPort, OrigDeviceName});
        ui_->EdtModemName->setText(row_.ModemName);
        if (!serialLine)
            ui_->EdtDeviceName->setText(row_.DeviceName);
        if (!refusal.message.isEmpty()) {
            ShowMessageBox(this, QMessageBox::Warning, refusal.message);
            if (QWidget* focus = control(refusal.field))
                focus->setFocus();
            return;
        }
        // The row is saved before its options, which are stored under the row's device name. Any
        // exception shows an error and leaves the dialog open.
        configuration.SaveRow(row_);
        if (EditedLine)
            configuration.StoreOptions(row_.DeviceName, EditedLine->Options);
    } catch (const std::exception& error) {
        ShowMessageBox(this, QMessageBox::Critical, QString::fromUtf8(error.what()));
        return;
    }
    // Reopening the data set lets the line list show the saved row; the reconfiguration is then
    // queued and the dialog closes.
    dm_.AQbeModem->open();
    postLineSaved();
    accept();
}

void TFrmModem::postLineSaved()
{
    // A row without a device name is a serial line, reconfigured by its port with idModem 0; a
    // board is reconfigured by its IdModem with port 0. The values are captured by copy, so the
    // queued call does not read the dialog.
    const bool serialLine = row_.DeviceName.isEmpty();
    const int port = serialLine ? row_.ComPort.toInt() : 0;
    const int idModem = serialLine ? 0 : row_.IdModem.toInt();
    ReceivingLines* lines = &receivingLines_;
    // Message 1124: the line is (re)opened after this handler, as a posted message would be.
    QMetaObject::invokeMethod(
        lines, [lines, port, idModem] { lines->ReconfigureLine(port, idModem); },
        Qt::QueuedConnection);
}

void TFrmModem::BtnCancelClick()
{
    reject();
}

void TFrmModem::done(int result)
{
    // Saved or cancelled, the row is no longer in editing.
    rowEditing_ = false;
    // accept() and reject() both end here, so editing stops however the dialog closes.
    QDialog::done(result);
}
