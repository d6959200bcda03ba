#pragma once

#include "ResultChart.h"

#include <QChartView>

// A result drawn as a bar or line chart, one bar set or line per numeric column over the
// categories of the first column.
class ResultChartView : public QChartView
{
    Q_OBJECT

public:
    enum class Kind
    {
        Bars,
        Lines
    };

    explicit ResultChartView(QWidget* parent = nullptr);

    void draw(const ResultChart& result, Kind kind, const QString& title);
    // The chart last drawn, at that size, as a PNG file; false when it cannot be written.
    bool savePng(const QString& fileName, const QSize& size);

private:
    static void fill(QChart* chart, const ResultChart& result, Kind kind, const QString& title);

    ResultChart result_;
    Kind kind_ = Kind::Bars;
    QString title_;
};
