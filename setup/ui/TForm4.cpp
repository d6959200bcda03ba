#include "TForm4.h"

#include "ParvelLink.h"
#include "ui_TForm4.h"

#include <QShowEvent>

TForm4::TForm4(ParvelLink& link, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TForm4>()), m_link(link)
{
    m_ui->setupUi(this);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

TForm4::~TForm4() = default;

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Only boards are offered, each with its slot: a "Halvox" device without the "HLV" prefix
    // may stand before them in the slots.
    m_ui->ComboBox1->clear();
    for (int slot = 0; slot < m_link.Serials.size(); ++slot) {
        if (m_link.Serials[slot].startsWith(ParvelLink::BoardPrefix))
            m_ui->ComboBox1->addItem(m_link.Serials[slot], slot);
    }
}

void TForm4::Button2Click()
{
    if (m_ui->ComboBox1->currentText().trimmed().isEmpty())
        return;
    m_link.SelIndex = m_ui->ComboBox1->currentData().toInt();
    m_link.Selected = true;
    accept();
}

void TForm4::Button1Click()
{
    reject();
}
