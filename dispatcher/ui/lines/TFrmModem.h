#pragma once

#include "LineConfiguration.h"
#include "ModemRow.h"

#include <QDialog>

#include <memory>

class QComboBox;
class ReceivingLines;
class TDmMain;
class TModemInfo;

namespace Ui {
class TFrmModem;
}

// The line dialog "GSM Modem": adds or changes one receiving line (a GSM modem on a serial
// port or a receiver board on USB) and a board's optional commands. The row is written only
// when every check of the save has passed; the saved line is then (re)opened by message 1124.
class TFrmModem : public QDialog
{
    Q_OBJECT

public:
    TFrmModem(TDmMain& dataModule, ReceivingLines& receivingLines, QWidget* parent = nullptr);
    ~TFrmModem() override;

    Ui::TFrmModem* ui() const { return ui_.get(); }

    // The call types: the captions of the main window's first three pages, none chosen.
    void FillTypeCallItems(const QStringList& captions);
    // Locked: the device name is read-only and "Com"/"USB" cannot be changed.
    void LockLineKind(bool lock);

    // Each prepares the row and the line; the caller then shows the dialog modally.
    void PrepareNewLine();                                           // "Nový modem"
    void PrepareLineChange(const QSqlRecord& row, TModemInfo* line); // "Změnit parametry"
    void PrepareNewBoard(const QString& serial, TModemInfo* line);   // a board found at start

    const ModemRow& row() const { return row_; }

    void BtnSaveClick();
    void BtnCancelClick();

    TModemInfo* EditedLine = nullptr;
    int OrigComPort = 0;
    QString OrigDeviceName;
    bool IsNewLine = false;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initGrid();
    void initConnections();
    void FormShow();
    void ChooseLineKind(bool usb);
    void LineKindChange();
    void StrGridModemCommandsMouseDown(const QPoint& position);
    void StrGridModemCommandsMouseUp();
    void showRow();
    void readTexts();
    void startNewRow();
    void postLineSaved();
    QWidget* control(LineConfiguration::Field field) const;
    static void selectText(QComboBox* list, const QVariant& number);

    std::unique_ptr<Ui::TFrmModem> ui_;
    TDmMain& dm_;
    ReceivingLines& receivingLines_;
    ModemRow row_;
    bool rowEditing_ = false;
    std::unique_ptr<TModemInfo> newLine_; // the EditedLine of a line not yet in the list
    int translatedLanguage_ = -1;         // no translation yet
};
