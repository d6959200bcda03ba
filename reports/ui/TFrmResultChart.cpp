/*
 * Shows one result as a bar or line chart and writes it to a PNG file. The constructor builds the
 * form, puts the ResultChartView into the chart panel and fills the kind box. showResult keeps
 * copies of the result, title and folder, so a change of kind redraws the same data and the save
 * button opens its dialog in that folder. The file chooser is a replaceable function, which is a
 * PNG save dialog by default.
 */
#include "TFrmResultChart.h"

#include "ui_TFrmResultChart.h"

#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "ReportsMessages.h"

#include <QFileDialog>

namespace {

// A chart is a picture: the dialog offers PNG only, so a name typed without extension gets
// ".png" (not the spreadsheet's ".xls").
QString ChoosePngFile(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDlgChart"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(folder);
    dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // Cancelling and an empty selection both give an empty name, which the save handler takes as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

TFrmResultChart::TFrmResultChart(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrmResultChart>()),
      view_(new ResultChartView(this)), saveDialog_(ChoosePngFile)
{
    ui_->setupUi(this);
    ui_->LytPnlChart->addWidget(view_);
    // The order of the two items matters: kind() takes index 1 as lines and every other index as
    // bars.
    ui_->CmBChartKind->addItem(GetMsg(ReportsMessages::ChartBars));
    ui_->CmBChartKind->addItem(GetMsg(ReportsMessages::ChartLines));
    // The signals are connected only after the items are added, so filling the box does not redraw
    // a result that is still empty.
    initConnections();
}

TFrmResultChart::~TFrmResultChart() = default;

void TFrmResultChart::initConnections()
{
    connect(ui_->CmBChartKind, &QComboBox::currentIndexChanged, this,
            &TFrmResultChart::CmBChartKindChange);
    connect(ui_->BtnSaveChartPng, &QPushButton::clicked, this,
            &TFrmResultChart::BtnSaveChartPngClick);
    connect(ui_->BtnCloseChart, &QPushButton::clicked, this, &QDialog::accept);
}

ResultChartView::Kind TFrmResultChart::kind() const
{
    return ui_->CmBChartKind->currentIndex() == 1 ? ResultChartView::Kind::Lines
                                                  : ResultChartView::Kind::Bars;
}

void TFrmResultChart::showResult(const ResultChart& result, const QString& title,
                                 const QString& folder)
{
    result_ = result;
    title_ = title;
    folder_ = folder;
    view_->draw(result_, kind(), title_);
}

void TFrmResultChart::CmBChartKindChange()
{
    view_->draw(result_, kind(), title_);
}

void TFrmResultChart::BtnSaveChartPngClick()
{
    // With no chooser set the name is empty, which is handled the same as a cancel.
    QString fileName = saveDialog_ ? saveDialog_(this, folder_) : QString();
    if (fileName.isEmpty())
        return;
    // The test ignores case: "chart.PNG" is kept as it is, and "chart" becomes "chart.png".
    if (!fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".png");
    // The PNG is asked for at 1200 by 700 pixels, whatever size the view has on screen.
    if (view_->savePng(fileName, QSize(1200, 700)))
        ShowMessageBox(this, QMessageBox::Information,
                       GetMsg(ReportsMessages::FileCreated) + fileName);
    else
        ShowMessageBox(this, QMessageBox::Warning,
                       GetMsg(ReportsMessages::ChartNotSaved) + fileName);
}
