#pragma once

#include <QWidget>

// A shape that lays a silver diagonal cross hatch over whatever lies behind it, transparent
// between the lines, so that the locked window stays recognisable but plainly out of use.
class HatchShape : public QWidget
{
    Q_OBJECT

public:
    explicit HatchShape(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
