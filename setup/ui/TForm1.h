#pragma once

#include "TerminalLog.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class TForm1;
}
class QLineEdit;
class ParvelLink;

// The test terminal: thirty stored commands, each sent by its own button, the board's lines
// as they come, the RTS line driven from a check box and the board's supply (CTS) shown.
class TForm1 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int FieldCount = 30;

    explicit TForm1(ParvelLink& link, QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1* ui() const { return m_ui.get(); }
    QLineEdit* field(int number) const; // Edit1 … Edit30

    // The handler of every row's "Send" (field n, button n + 2).
    void sendField(int number);
    void Button1Click(); // Clear
    void Button2Click(); // Cancel
    void Timer1Timer();
    void ClearALLCommands1Click();
    void SaveALLcommands1Click();
    void RetreiveALLCommands1Click();

    QTimer Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void initConnections();
    void FormShow();
    void FormClose();
    void showCommandMenu(QLineEdit* field, const QPoint& position);
    void showIndicators();

    std::unique_ptr<Ui::TForm1> m_ui;
    ParvelLink& m_link;
    TerminalLog m_log;
    bool m_open = false;
};
