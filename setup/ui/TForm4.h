#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm4;
}
class ParvelLink;

// The choice of a board among those found: only an entry of the list can be chosen.
class TForm4 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm4(ParvelLink& link, QWidget* parent = nullptr);
    ~TForm4() override;

    Ui::TForm4* ui() const { return m_ui.get(); }

    void Button2Click(); // Select
    void Button1Click(); // Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TForm4> m_ui;
    ParvelLink& m_link;
};
