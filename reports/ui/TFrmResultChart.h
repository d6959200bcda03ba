#pragma once

#include "ResultChart.h"
#include "ResultChartView.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TFrmResultChart;
}

// The chart of a result: bars or lines, saved as a PNG file.
class TFrmResultChart : public QDialog
{
    Q_OBJECT

public:
    // Chooses the PNG file to write, starting in a folder; empty when cancelled. By default a
    // save dialog for PNG files.
    using SaveDialog = std::function<QString(QWidget* parent, const QString& folder)>;

    explicit TFrmResultChart(QWidget* parent = nullptr);
    ~TFrmResultChart() override;

    Ui::TFrmResultChart* ui() const { return ui_.get(); }
    ResultChartView& view() { return *view_; }
    void setSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }

    void showResult(const ResultChart& result, const QString& title, const QString& folder);
    ResultChartView::Kind kind() const;

    void CmBChartKindChange();
    void BtnSaveChartPngClick();

private:
    void initConnections();

    std::unique_ptr<Ui::TFrmResultChart> ui_;
    ResultChartView* view_;
    ResultChart result_;
    QString title_;
    QString folder_;
    SaveDialog saveDialog_;
};
