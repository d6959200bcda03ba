#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;

// A box of radio buttons built from a list of items, laid out in a number of columns, with one
// chosen item (-1 for none).
class RadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    int columns() const { return columns_; }
    void setColumns(int columns);
    int itemIndex() const;
    void setItemIndex(int index);

private:
    void rebuild();

    QStringList items_;
    int columns_ = 1;
    QButtonGroup* buttons_;
    QGridLayout* layout_;
};
