#include "ResultChartView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QSaveFile>
#include <QValueAxis>

#include <algorithm>

ResultChartView::ResultChartView(QWidget* parent) : QChartView(new QChart, parent)
{
    setObjectName(QStringLiteral("ChartResult"));
    setRenderHint(QPainter::Antialiasing);
}

void ResultChartView::draw(const ResultChart& result, Kind kind, const QString& title)
{
    result_ = result;
    kind_ = kind;
    title_ = title;
    fill(chart(), result, kind, title);
}

void ResultChartView::fill(QChart* chart, const ResultChart& result, Kind kind,
                           const QString& title)
{
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(title);
    // The series are told apart by their titles, which carry the unit: a list beside the plot
    // shows each whole, where a row below it would cut them once there are a few.
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* categories = new QBarCategoryAxis(chart);
    categories->append(result.categories);
    // Periods and names are read whole: slanted when there are many of them.
    if (result.categories.size() > 6)
        categories->setLabelsAngle(-45);
    chart->legend()->setVisible(true);
    auto* values = new QValueAxis(chart);
    double top = 0;
    double bottom = 0;
    for (const ResultChart::Series& series : result.series) {
        for (double value : series.values) {
            top = std::max(top, value);
            bottom = std::min(bottom, value);
        }
    }
    values->setRange(bottom, top > bottom ? top * 1.05 : bottom + 1);
    values->applyNiceNumbers();
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    if (kind == Kind::Bars) {
        auto* bars = new QBarSeries(chart);
        for (const ResultChart::Series& series : result.series) {
            auto* set = new QBarSet(series.name, bars);
            for (double value : series.values)
                set->append(value);
            bars->append(set);
        }
        chart->addSeries(bars);
        bars->attachAxis(categories);
        bars->attachAxis(values);
        return;
    }
    for (const ResultChart::Series& series : result.series) {
        auto* line = new QLineSeries(chart);
        line->setName(series.name);
        line->setPointsVisible(true);
        for (qsizetype i = 0; i < series.values.size(); ++i)
            line->append(double(i), series.values.at(i));
        chart->addSeries(line);
        line->attachAxis(categories);
        line->attachAxis(values);
    }
}

bool ResultChartView::savePng(const QString& fileName, const QSize& size)
{
    // Drawn at the file's size, whatever the window's, and also while the window is hidden: a
    // chart of its own is laid out at that size in a scene of its own and painted (the shown
    // chart, laid out anew at another size, kept parts of its old layout in the picture).
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    fill(chart, result_, kind_, title_);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    QCoreApplication::sendPostedEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}
