#pragma once

#include "SilentLift.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

// The list "Nehlásící se výtahy" on the errors page: the silent lifts with street, town,
// serial, telephone number and last call, which are acknowledged and by whom, and the button
// that acknowledges the selected one.
class SilentLiftsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SilentLiftsPanel(QWidget* parent = nullptr);

    QTableWidget* DbGridSilentLifts() const { return grid_; }
    QPushButton* BtnAckSilentLift() const { return button_; }

    void ShowLifts(const QList<SilentLift>& lifts);
    qint64 selectedLift() const; // 0 for none

signals:
    void acknowledgeRequested(qint64 idMobil);

private:
    void updateButton();

    QLabel* title_;
    QTableWidget* grid_;
    QPushButton* button_;
};
