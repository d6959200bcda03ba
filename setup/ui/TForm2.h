#pragma once

#include "FirmwareTransfer.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class TForm2;
}
class ParvelLink;

// The firmware window: a HEX file chosen and checked, converted into blocks and sent into
// the board's loader byte by byte, with progress, status and the transfer log.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int TimerIntervalMs = 5;

    explicit TForm2(ParvelLink& link, QWidget* parent = nullptr);
    ~TForm2() override;

    Ui::TForm2* ui() const { return m_ui.get(); }
    FirmwareTransfer& transfer() { return m_transfer; }

    void Button1Click(); // Open file *.HEX
    void Button2Click(); // Write to Halvox PCB
    void Button3Click(); // Cancel
    void Timer1Timer();

    // The file chosen in the dialog: checked, shown, and "Write to Halvox PCB" enabled.
    void openFile(const QString& path);

    QTimer Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void finish(FirmwareTransfer::Ending ending);
    void showProgress();
    void setStatusColour(const QColor& colour);

    std::unique_ptr<Ui::TForm2> m_ui;
    ParvelLink& m_link;
    FirmwareTransfer m_transfer;
    QByteArray m_text; // the HEX text as shown, lines joined by CR LF
    bool m_open = false;
};
