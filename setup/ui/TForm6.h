#pragma once

#include "ParameterTable.h"
#include "ParameterWrite.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class TForm6;
}
class QComboBox;
class ParvelLink;

// The parameter window: the board's settings chosen from fixed lists and written in one
// dialogue, or the board put back to its factory values.
class TForm6 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm6(ParvelLink& link, QWidget* parent = nullptr);
    ~TForm6() override;

    Ui::TForm6* ui() const { return m_ui.get(); }
    ParameterWrite& dialogue() { return m_write; }

    ParameterTable::Choice currentChoice() const;

    void Button1Click(); // Default setting
    void Button2Click(); // Write to Ondrix
    void Button3Click(); // Cancel
    void Timer1Timer();
    void Timer2Timer();

    QTimer Timer1;
    QTimer Timer2;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initConnections();
    void FormShow();
    void FormClose();
    void fillLists();
    void showTexts(const ParameterTable::Choice& choice);
    void setButtonsEnabled(bool enabled);
    void finishTick(const ParameterWrite::Outcome& outcome, QTimer& timer);
    QComboBox* listBox(int number) const;

    std::unique_ptr<Ui::TForm6> m_ui;
    ParvelLink& m_link;
    ParameterWrite m_write;
    bool m_complaining = false; // a "fill in" box is up: its own focus change is no exit
};
