#include "CallsPage.h"

#include "ui_CallsPage.h"

#include "CallPageActions.h"
#include "Clock.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "DbGridColumns.h"
#include "DbGridDelegate.h"
#include "LiftGlobal.h"
#include "LiftSmsCommands.h"
#include "MessageBoxes.h"
#include "RescueTimeline.h"
#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"
#include "TFrmCallStep.h"
#include "TModemInfo.h"

#include <QAction>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Columns the grid shows, in this order, with their design titles; the others stay hidden.
struct GridColumn
{
    CallList::Field field;
    const char* title;
    int message = 0; // the title's number in the message table, for a title added later
};
const GridColumn gridColumns[] = {
    {CallList::CasPrijmu, "Čas příjmu"},
    {CallList::CasVyrizeni, "Čas vyřízení"},
    {CallList::Prevzal, "Převzal", 1209},
    {CallList::Obec, "Obec"},
    {CallList::Ulice, "Ulice"},
    {CallList::VyrobniCislo, "Výrobní číslo"},
    {CallList::TelefonniCislo, "Tel. číslo"},
    {CallList::PrijatyKod, "Přijatý kód"},
    {CallList::Poznamka, "Poznámka"},
    {CallList::Firma, "Klient"},
    {CallList::ModemName, "Linka"},
};

bool IsOperatorFocusChange(const QEvent* event)
{
    // Switching to another program or opening a menu neither enters nor leaves the note.
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

CallsPage::CallsPage(CallList& calls, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CallsPage>()), calls_(calls),
      actions_(new CallPageActions(calls, this)), tmrDisplaying_(new QTimer(this)),
      tmrRefreshCalls_(new QTimer(this)), lastRefreshed_(Clock::localNow())
{
    ui_->setupUi(this);
    tmrDisplaying_->setObjectName(QStringLiteral("TmrDisplaying"));
    tmrDisplaying_->setInterval(displayingMs);
    tmrRefreshCalls_->setObjectName(QStringLiteral("TmrRefreshCalls"));
    tmrRefreshCalls_->setInterval(refreshRetryMs);
    tmrRefreshCalls_->setSingleShot(true);
    QPalette info = ui_->PnlCallingInfo->palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    ui_->PnlCallingInfo->setPalette(info);
    ui_->PnlCallingInfo->hide();
    // Calls waiting for the database must catch the eye like an open call.
    const QPalette warning = WarningPalette(ui_->PnlJournal->palette());
    ui_->PnlJournal->setPalette(warning);
    ui_->PnlJournal->hide();
    ui_->PnlCallsWarning->setPalette(warning);
    ui_->PnlCallsWarning->hide();
    // Calls announced elsewhere may not alarm here: as visible as the journal's warning.
    ui_->PnlSync->setPalette(warning);
    ui_->PnlSync->hide();
    // An alarm nobody hears: as visible as the journal's warning too.
    ui_->PnlSound->setPalette(warning);
    ui_->PnlSound->hide();
    // A disk running full or a clock out of step threaten the calls to come.
    ui_->PnlHealth->setPalette(warning);
    ui_->PnlHealth->hide();
    ui_->SplCalls->setStretchFactor(0, 3);
    ui_->SplCalls->setStretchFactor(1, 1);
    initGrid();
    // The audit trail goes between the note and "Vyřízeno".
    auto* actionsLabel = new QLabel(QStringLiteral("Úkony:"), this);
    actionsLabel->setObjectName(QStringLiteral("LblCallActions"));
    liBCallActions_ = new QListWidget(this);
    liBCallActions_->setObjectName(QStringLiteral("LiBCallActions"));
    liBCallActions_->setMaximumHeight(110);
    // A long entry wraps: read without scrolling sideways.
    liBCallActions_->setWordWrap(true);
    liBCallActions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int timelineAt = ui_->CallNoteLayout->indexOf(ui_->LblCallTimeline);
    ui_->CallNoteLayout->insertWidget(timelineAt, liBCallActions_);
    ui_->CallNoteLayout->insertWidget(timelineAt, actionsLabel);
    mnITakeCall_ = new QAction(this);
    mnITakeCall_->setObjectName(QStringLiteral("MnITakeCall"));
    mnITakeCall_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnITakeCall_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ui_->DbGridCalling->addAction(mnITakeCall_);
    initConnections();
    AQbeCallWithDetAfterScroll();
}

CallsPage::~CallsPage() = default;

void CallsPage::ReadCaptions()
{
    mnITakeCall_->setText(GetMsg(1206));
}

void CallsPage::initGrid()
{
    QTableView* grid = ui_->DbGridCalling;
    grid->setModel(&calls_.dataSet());
    InstallSortButtonHeader(grid);
    gridDelegate_ =
        new DbGridDelegate(grid, [this](int row) { return gridColour(calls_.shade(row)); });
    grid->setItemDelegate(gridDelegate_);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
}

void CallsPage::setEscalated(std::function<bool(qint64 idVolani)> escalated)
{
    gridDelegate_->setRowMark([this, escalated = std::move(escalated)](int row) {
        // A taken call is somebody's: it escalates no more.
        return calls_.isOpenCall(row) && !calls_.isTaken(row) && escalated(calls_.key(row))
                   ? QStringLiteral("⚠")
                   : QString();
    });
    ui_->DbGridCalling->viewport()->update();
}

void CallsPage::showActions(int row)
{
    liBCallActions_->clear();
    try {
        for (const CallActions::Entry& entry : calls_.actions(row)) {
            const QString who =
                entry.userLogin.isEmpty()
                    ? (entry.idUser > 0 ? QString::number(entry.idUser) : QStringLiteral("-"))
                    : entry.userLogin;
            liBCallActions_->addItem(QStringLiteral("%1  %2  %3 (%4)")
                                         .arg(DayNumber::formatDateTime(entry.actionTime),
                                              CallActions::actionCaption(entry.action), who,
                                              entry.computerName));
        }
    } catch (const std::exception& error) {
        // The trail is for reading afterwards; a failed read must not block the call.
        liBCallActions_->addItem(QString::fromUtf8(error.what()));
    }
}

QListWidget* CallsPage::LiBCallTimeline() const
{
    return ui_->LiBCallTimeline;
}

void CallsPage::showTimeline(int row)
{
    ui_->LiBCallTimeline->clear();
    if (!calls_.hasRow(row))
        return;
    try {
        const QList<RescueTimeline::Point> points = RescueTimeline::Build(
            calls_.value(row, CallList::CasPrijmu).toDouble(), calls_.actions(row));
        // The call's own date once, at its arrival.
        for (const RescueTimeline::Point& point : points)
            ui_->LiBCallTimeline->addItem(
                RescueTimeline::Line(point, &point == &points.first() ? -1 : points.first().time));
    } catch (const std::exception& error) {
        ui_->LiBCallTimeline->addItem(QString::fromUtf8(error.what()));
    }
}

void CallsPage::initConnections()
{
    QTableView* grid = ui_->DbGridCalling;
    SqlDataSet& dataSet = calls_.dataSet();
    // The sort buttons are connected first: the titles are laid out with them.
    connect(qobject_cast<SortButtonHeader*>(grid->horizontalHeader()), &SortButtonHeader::OnSortCol,
            this, &CallsPage::DbGridCallingSortCol);
    layOutColumns();
    connect(&dataSet, &SqlDataSet::opened, this, &CallsPage::layOutColumns);
    connect(&dataSet, &QAbstractItemModel::modelReset, this, [this] {
        if (!ui_->DbGridCalling->currentIndex().isValid())
            selectRow(calls_.dataSet().rowCount() > 0 ? 0 : -1);
    });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CallsPage::AQbeCallWithDetAfterScroll);
    connect(grid, &QTableView::doubleClicked, this, &CallsPage::DbGridCallingDblClick);
    connect(ui_->BtnCloseCall, &QPushButton::clicked, this, &CallsPage::BtnCloseCallClick);
    connect(ui_->BtnTakeCall, &QPushButton::clicked, this, &CallsPage::BtnTakeCallClick);
    connect(mnITakeCall_, &QAction::triggered, this, &CallsPage::BtnTakeCallClick);
    connect(ui_->BtnTechnician, &QPushButton::clicked, this, &CallsPage::BtnTechnicianClick);
    connect(ui_->BtnPassengersFreed, &QPushButton::clicked, this,
            &CallsPage::BtnPassengersFreedClick);
    connect(ui_->BtnAlarmEnd, &QPushButton::clicked, this, &CallsPage::BtnAlarmEndClick);
    connect(ui_->DBMemoCallPoznamka, &QPlainTextEdit::textChanged, this,
            &CallsPage::DBMemoCallPoznamkaChange);
    connect(&calls_, &CallList::editingChanged, this,
            [this](bool editing) { ui_->DBMemoCallPoznamka->setReadOnly(!editing); });
    connect(tmrDisplaying_, &QTimer::timeout, this, &CallsPage::TmrDisplayingTimer);
    connect(tmrRefreshCalls_, &QTimer::timeout, this, &CallsPage::TmrRefreshCallsTimer);
    ui_->DBMemoCallPoznamka->installEventFilter(this);
    ui_->PnlCallingInfo->installEventFilter(this);
}

void CallsPage::layOutColumns()
{
    // Once, when the first statement has run: later re-opens keep what the operator set.
    if (columnsLaidOut_ || calls_.dataSet().record().isEmpty())
        return;
    QList<int> columns;
    QStringList titles;
    for (const GridColumn& shown : gridColumns) {
        columns << calls_.column(shown.field);
        const QString translated = shown.message > 0 ? GetMsg(shown.message) : QString();
        titles << (translated.isEmpty() ? QString::fromUtf8(shown.title) : translated);
    }
    ShowDbGridColumns(ui_->DbGridCalling, columns, titles);
    columnsLaidOut_ = true;
}

bool CallsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->DBMemoCallPoznamka) {
        if (event->type() == QEvent::FocusIn && IsOperatorFocusChange(event))
            DBMemoCallPoznamkaEnter();
        else if (event->type() == QEvent::FocusOut && IsOperatorFocusChange(event))
            DBMemoCallPoznamkaExit();
    } else if (watched == ui_->PnlCallingInfo && event->type() == QEvent::MouseButtonDblClick) {
        PnlCallingInfoDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

int CallsPage::currentRow() const
{
    const QModelIndex current = ui_->DbGridCalling->currentIndex();
    if (current.isValid())
        return current.row();
    // Like a dataset, a list with rows always has a current one.
    return calls_.hasRow(0) ? 0 : -1;
}

void CallsPage::selectRow(int row)
{
    QTableView* grid = ui_->DbGridCalling;
    if (!calls_.hasRow(row)) {
        grid->setCurrentIndex({});
        showDetail(-1);
        return;
    }
    const int column =
        grid->currentIndex().isValid() ? grid->currentIndex().column() : FirstVisibleColumn(grid);
    const QModelIndex index = calls_.dataSet().index(row, std::max(column, 0));
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
    showDetail(row);
}

bool CallsPage::RefreshCalls(bool saveNoteFirst)
{
    QString reason;
    bool noteUnsaved = false;
    if (calls_.isEditing()) {
        if (!saveNoteFirst) {
            // Nothing reloads under a note being typed; a failing list is tried again later.
            if (refreshFailing_)
                tmrRefreshCalls_->start();
            return true;
        }
        // The text typed so far is written and the operator goes on typing on the same call:
        // the list reloads under the open editor, and a new call is selected once the note is
        // left (MoveToCallWhenRefreshed).
        try {
            calls_.SaveNote();
        } catch (const std::exception& error) {
            // The note stays in the memo on its call; the list still shows the new call.
            reason = QString::fromUtf8(error.what());
            noteUnsaved = true;
        }
    }
    bool listUnread = false;
    try {
        const int row = calls_.Reload(currentRow());
        // Under an open editor the selection stays on the call whose note is typed.
        const int edited = calls_.isEditing() ? calls_.locate(calls_.editedKey()) : -1;
        selectRow(edited >= 0 ? edited : row);
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
        listUnread = true;
    }
    if (!noteUnsaved && !listUnread) {
        refreshSucceeded();
        return true;
    }
    retrySavesNote_ = retrySavesNote_ || saveNoteFirst;
    showRefreshFailure(reason, noteUnsaved, listUnread);
    return false;
}

void CallsPage::refreshSucceeded()
{
    lastRefreshed_ = Clock::localNow();
    FitDbGridColumnsToRows(ui_->DbGridCalling);
    retrySavesNote_ = false;
    tmrRefreshCalls_->stop();
    // Not under a note being typed: the new call is selected when the operator leaves it.
    if (pendingCallKey_ > 0 && !calls_.isEditing())
        MoveToCall(std::exchange(pendingCallKey_, 0));
    if (!refreshFailing_)
        return;
    refreshFailing_ = false;
    ui_->PnlCallsWarning->hide();
    emit refreshRestored();
}

void CallsPage::showRefreshFailure(const QString& reason, bool noteUnsaved, bool listUnread)
{
    QStringList lines;
    if (listUnread)
        lines << QStringLiteral("Seznam volání nelze načíst z databáze, zobrazen je stav z %1.")
                     .arg(lastRefreshed_.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    if (pendingCallKey_ > 0 && listUnread)
        lines << QStringLiteral("Nové volání se v seznamu zatím nezobrazuje.");
    if (noteUnsaved)
        lines << QStringLiteral("Rozepsaná poznámka zatím není uložena.");
    lines << QStringLiteral("Další pokus za %1 s. Příčina: %2")
                 .arg(refreshRetryMs / 1000)
                 .arg(reason);
    const QString text = lines.join(QLatin1Char('\n'));
    ui_->PnlCallsWarning->setText(text);
    ui_->PnlCallsWarning->show();
    tmrRefreshCalls_->start();
    if (refreshFailing_)
        return;
    refreshFailing_ = true;
    emit refreshFailed(lines.join(QLatin1Char(' ')));
}

void CallsPage::TmrRefreshCallsTimer()
{
    // A retry waits only briefly for a held database, so that the window stays live.
    const DatabaseConnection::BriefBusyWait wait(calls_.dataSet().connection(), retryBusyWaitMs);
    RefreshCalls(retrySavesNote_);
}

bool CallsPage::MoveToCall(qint64 key)
{
    const int row = calls_.locate(key);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void CallsPage::MoveToCallWhenRefreshed(qint64 key)
{
    pendingCallKey_ = key;
}

qint64 CallsPage::currentKey() const
{
    return actions_->selectedKey();
}

void CallsPage::AQbeCallWithDetAfterScroll()
{
    showDetail(currentRow());
}

void CallsPage::showDetail(int row)
{
    // The call shown is the one the buttons act on.
    actions_->select(row);
    const bool hasRow = calls_.hasRow(row);
    const auto edits = ui_->PnlCallDetail->findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits) {
        const int field = CallList::fieldOfName(edit->property("dataField").toString());
        if (field < 0)
            continue;
        const auto callField = CallList::Field(field);
        edit->setText(
            hasRow ? DbFieldText(CallList::fieldName(callField), calls_.value(row, callField))
                   : QString());
        edit->setCursorPosition(0);
    }
    const bool open = calls_.isOpenCall(row);
    ui_->BtnCloseCall->setVisible(open);
    ui_->BtnTakeCall->setVisible(open);
    mnITakeCall_->setEnabled(open);
    for (QPushButton* step : {ui_->BtnTechnician, ui_->BtnPassengersFreed})
        step->setEnabled(hasRow);
    // The end of the alarm resolves the call: a resolved call keeps its resolution time.
    ui_->BtnAlarmEnd->setEnabled(open);
    if (calls_.isTaken(row)) {
        // Who has it and where.
        ui_->DBEdtCallPrevzal->setText(
            QStringLiteral("%1 (%2)").arg(calls_.value(row, CallList::Prevzal).toString(),
                                          calls_.value(row, CallList::PrevzatoZ).toString()));
        ui_->DBEdtCallPrevzal->setCursorPosition(0);
    }
    showActions(row);
    showTimeline(row);
    QPalette palette = ui_->PnlCallDetail->palette();
    palette.setColor(QPalette::Window, hasRow ? panelColour(calls_.shade(row))
                                              : this->palette().color(QPalette::Button));
    ui_->PnlCallDetail->setPalette(palette);
    if (!calls_.isEditing()) {
        const QSignalBlocker blocker(ui_->DBMemoCallPoznamka);
        ui_->DBMemoCallPoznamka->setPlainText(
            hasRow ? calls_.value(row, CallList::Poznamka).toString() : QString());
    }
}

QColor CallsPage::gridColour(CallList::Shade shade)
{
    switch (shade) {
    case CallList::Shade::OpenHere:
        return QColor(0xFF, 0x00, 0x00);
    case CallList::Shade::OpenElsewhere:
        return QColor(0x40, 0x40, 0x40);
    case CallList::Shade::ResolvedElsewhere:
        return QColor(0xE0, 0xE0, 0xE0);
    case CallList::Shade::ResolvedHere:
        break;
    }
    return {};
}

QColor CallsPage::panelColour(CallList::Shade shade) const
{
    const QColor colour = gridColour(shade);
    return colour.isValid() ? colour : palette().color(QPalette::Button);
}

void CallsPage::BtnCloseCallClick()
{
    // The call is chosen before the question: a call that arrives while it is open is selected
    // meanwhile, and must not be the one resolved.
    const CallPageActions::Chosen call = actions_->choose();
    if (!call.valid())
        return;
    if (ShowMessageBox(this, QMessageBox::Question, CallPageActions::ResolveQuestion(call),
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        actions_->Resolve(call);
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void CallsPage::BtnTakeCallClick()
{
    // The call chosen now is the one taken, whatever arrives while a question is open.
    const CallPageActions::Chosen call = actions_->choose();
    try {
        const CallPageActions::TakePlan plan = actions_->PrepareTake(call);
        if (!plan.take)
            return;
        if (!plan.question.isEmpty() &&
            ShowMessageBox(this, QMessageBox::Question, plan.question,
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        actions_->Take(call, plan);
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void CallsPage::BtnTechnicianClick()
{
    recordStep(CallActions::Action::TechnicianDispatched);
}

void CallsPage::BtnPassengersFreedClick()
{
    recordStep(CallActions::Action::PassengersFreed);
}

void CallsPage::BtnAlarmEndClick()
{
    recordStep(CallActions::Action::AlarmEnded);
}

TFrmCallStep& CallsPage::FrmCallStep()
{
    if (!frmCallStep_) {
        frmCallStep_ = new TFrmCallStep(window());
        if (translate_)
            translate_(frmCallStep_);
    }
    return *frmCallStep_;
}

void CallsPage::recordStep(CallActions::Action step)
{
    // The call chosen now is the one the step, and the technician's SMS, are about, whatever
    // arrives while the dialog is open.
    const CallPageActions::Chosen call = actions_->choose();
    if (!call.valid())
        return;
    CallPageActions::StepPlan plan;
    try {
        plan = actions_->PrepareStep(call, step);
    } catch (const std::exception& error) {
        reportError(error);
        return;
    }
    if (!plan.refusal.isEmpty()) {
        ShowMessageBox(this, QMessageBox::Warning, plan.refusal);
        return;
    }
    TFrmCallStep& dialog = FrmCallStep();
    dialog.Prepare(step, call.described, DayNumber::toDateTime(call.casPrijmu), Clock::localNow(),
                   plan.client, smsLine_ && smsLine_(), plan.correcting);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        actions_->RecordStep(call, step, DayNumber::fromDateTime(dialog.stepTime()),
                             dialog.technicianName(), dialog.technicianPhone());
    } catch (const std::exception& error) {
        ShowMessageBox(this, QMessageBox::Critical, GetMsg(1213) + QString::fromUtf8(error.what()));
        return;
    }
    if (step == CallActions::Action::TechnicianDispatched && dialog.sendSms())
        sendTechnicianSms(CallPageActions::TechnicianSmsText(call), dialog.technicianPhone());
}

void CallsPage::sendTechnicianSms(const QString& text, const QString& number)
{
    TModemInfo* line = smsLine_ ? smsLine_() : nullptr;
    const LiftSmsCommands::Result built = LiftSmsCommands::buildMessage(number, text);
    if (!line) {
        ShowMessageBox(this, QMessageBox::Warning, GetMsg(1216));
        return;
    }
    if (built.error != LiftSmsCommands::Error::None) {
        ShowMessageBox(this, QMessageBox::Warning, GetMsg(1215));
        return;
    }
    LiftSmsCommands::queue(*line, built.commands);
    tmrDisplaying_->stop();
    showCallingInfo(GetMsg(1217) + number);
    tmrDisplaying_->start(displayingMs);
}

void CallsPage::DBMemoCallPoznamkaEnter()
{
    if (actions_->BeginNote())
        ui_->DBMemoCallPoznamka->setReadOnly(false);
}

void CallsPage::DBMemoCallPoznamkaChange()
{
    if (!calls_.isEditing())
        return;
    QPlainTextEdit* memo = ui_->DBMemoCallPoznamka;
    QString text = memo->toPlainText();
    if (text.size() > CallList::noteLength) {
        // The column holds 255 characters; typing stops there as in an edit with a maximum.
        text.truncate(CallList::noteLength);
        const QSignalBlocker blocker(memo);
        memo->setPlainText(text);
        memo->moveCursor(QTextCursor::End);
    }
    calls_.setNoteText(text);
}

void CallsPage::DBMemoCallPoznamkaExit()
{
    if (!calls_.isEditing())
        return;
    calls_.setNoteText(ui_->DBMemoCallPoznamka->toPlainText().left(CallList::noteLength));
    try {
        calls_.Post();
    } catch (const std::exception& error) {
        reportError(error);
        return;
    }
    // A call that came while the note was typed is selected now (a click on another row,
    // which ended the typing, still wins: it follows this).
    if (pendingCallKey_ > 0 && MoveToCall(pendingCallKey_))
        pendingCallKey_ = 0;
}

void CallsPage::DbGridCallingDblClick()
{
    if (!callBackEnabled_ || !callBackEnabled_())
        return;
    const CallPageActions::Chosen call = actions_->choose();
    if (!call.valid())
        return;
    QString number;
    switch (CallPageActions::DialBack(call, callBackTarget_, &number)) {
    case CallPageActions::CallBackResult::OtherComputer:
        QMessageBox::information(this, window()->windowTitle(), GetMsg(1039));
        return;
    case CallPageActions::CallBackResult::NoBoard:
        QMessageBox::warning(this, window()->windowTitle(),
                             GetMsg(1040) + QStringLiteral("\n(") + call.deviceName +
                                 QLatin1Char(')'));
        return;
    case CallPageActions::CallBackResult::Dialling:
        break;
    }
    tmrDisplaying_->stop();
    showCallingInfo(GetMsg(1041) + QLatin1Char(' ') + number);
    // The board dials whether or not the trail can be written.
    try {
        actions_->DialBackStarted(call);
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void CallsPage::ShowCallBackDone()
{
    showCallingInfo(GetMsg(1042));
    tmrDisplaying_->start(displayingMs);
}

void CallsPage::ShowJournalState(const QString& text)
{
    ui_->PnlJournal->setText(text);
    ui_->PnlJournal->setVisible(!text.isEmpty());
}

void CallsPage::ShowSoundState(const QString& text)
{
    ui_->PnlSound->setText(text);
    ui_->PnlSound->setVisible(!text.isEmpty());
}

QPalette CallsPage::WarningPalette(QPalette base)
{
    base.setColor(QPalette::Window, QColor(0xFF, 0xD8, 0x00));
    base.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    return base;
}

void CallsPage::ShowHealthState(const QString& text)
{
    ui_->PnlHealth->setText(text);
    ui_->PnlHealth->setVisible(!text.isEmpty());
}

void CallsPage::ShowSyncState(const QString& text)
{
    ui_->PnlSync->setText(text);
    ui_->PnlSync->setVisible(!text.isEmpty());
}

void CallsPage::showCallingInfo(const QString& text)
{
    ui_->PnlCallingInfo->setText(text);
    ui_->PnlCallingInfo->show();
}

void CallsPage::TmrDisplayingTimer()
{
    tmrDisplaying_->stop();
    ui_->PnlCallingInfo->hide();
}

void CallsPage::PnlCallingInfoDblClick()
{
    tmrDisplaying_->stop();
    ui_->PnlCallingInfo->hide();
}

void CallsPage::DbGridCallingSortCol(QTableView* grid, int)
{
    try {
        // Re-opening for the new order must not drop a note being typed.
        if (calls_.isEditing())
            calls_.Post();
    } catch (const std::exception& error) {
        reportError(error);
        return;
    }
    SortGridByColumn(grid, &calls_.dataSet());
    AQbeCallWithDetAfterScroll();
}

void CallsPage::reportError(const std::exception& error)
{
    QMessageBox::critical(this, window()->windowTitle(), QString::fromUtf8(error.what()));
}
