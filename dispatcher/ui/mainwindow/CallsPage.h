#pragma once

#include "CallList.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class CallBackTarget;
class CallPageActions;
class DbGridDelegate;
class QAction;
class TFrmCallStep;
class TModemInfo;
class QListWidget;
class QTableView;
class QTimer;

namespace Ui {
class CallsPage;
}

// The page "Tísňová volání": the calls grid DbGridCalling over AQbeCallWithDet (coloured by
// open/resolved and target computer), the detail panel PnlCallDetail with the lift and client,
// "Vyřízeno", the operator's note, the call-back of a lift through its receiver board with
// the information panel PnlCallingInfo, taking a call ("Převzít") and the steps of its rescue
// with their time line.
class CallsPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int displayingMs = 5000;
    static constexpr int refreshRetryMs = 2000; // a list that could not be read is tried again
    static constexpr int retryBusyWaitMs = 250;

    explicit CallsPage(CallList& calls, QWidget* parent = nullptr);
    ~CallsPage() override;

    Ui::CallsPage* ui() const { return ui_.get(); }
    CallList& calls() { return calls_; }
    // The selection and what the buttons do, by key.
    CallPageActions& actions() { return *actions_; }
    QTimer* TmrDisplaying() const { return tmrDisplaying_; }
    QTimer* TmrRefreshCalls() const { return tmrRefreshCalls_; }

    // ChBCallBackEnable of the settings page, read at each call-back.
    void setCallBackEnabled(std::function<bool()> enabled)
    {
        callBackEnabled_ = std::move(enabled);
    }
    // The receiving lines; without a target every call-back is refused as a missing board.
    void setCallBackTarget(CallBackTarget* target) { callBackTarget_ = target; }

    // The GSM line an SMS to a technician goes through (the first connected one), or none.
    void setSmsLine(std::function<TModemInfo*()> line) { smsLine_ = std::move(line); }
    // Translates a dialog of the page before it is shown.
    void setDialogTranslation(std::function<void(QWidget*)> translate)
    {
        translate_ = std::move(translate);
    }
    // "Převzít" of the grid's popup menu, also on the key Ctrl+P in the grid.
    QAction* MnITakeCall() const { return mnITakeCall_; }
    // The captions taken from the messages: after the window's translation loaded them.
    void ReadCaptions();
    QListWidget* LiBCallTimeline() const;
    TFrmCallStep& FrmCallStep();

    // Which calls have been escalated: their rows are marked while they are open.
    void setEscalated(std::function<bool(qint64 idVolani)> escalated);
    // The audit trail of the selected call, under its note.
    QListWidget* LiBCallActions() const { return liBCallActions_; }

    int currentRow() const;
    void selectRow(int row);

    // Reloads the list and keeps the selected call. While a note is edited nothing reloads,
    // unless saveNoteFirst (a new call arrives, an escalation): the text typed so far is
    // written, the list reloads and the editor stays open on its call.
    // False when the note could not be written or the list not read: the rows stay, the
    // warning PnlCallsWarning says so, refreshFailed is emitted and TmrRefreshCalls tries again
    // until it works. A note that could not be written stays in the memo, on its call.
    bool RefreshCalls(bool saveNoteFirst);
    bool refreshFailing() const { return refreshFailing_; }
    // Selects the call; false when it is not in the list.
    bool MoveToCall(qint64 key);
    // A new call: selected by the next good refresh (this one or a retry), or when the operator
    // leaves a note being typed.
    void MoveToCallWhenRefreshed(qint64 key);
    bool NoteBeingTyped() const { return calls_.isEditing(); }
    qint64 currentKey() const; // the selected call's IdVolani, 0 for none

    // The board has dialled the number: shown for displayingMs.
    void ShowCallBackDone();

    // The warning of the local registration journal (calls waiting for the database); an empty
    // text hides it.
    void ShowJournalState(const QString& text);
    // What keeps this workstation from synchronising with the others; an empty text hides it.
    void ShowSyncState(const QString& text);
    // An alarm sound that could not be played; an empty text hides it.
    void ShowSoundState(const QString& text);
    // The warning PnlHealth: the data folder's disk nearly full, the clock not synchronised;
    // an empty text hides it.
    void ShowHealthState(const QString& text);
    // Yellow with dark red text: the colours of every warning panel.
    static QPalette WarningPalette(QPalette base);

    // Handlers, public so that a test drives them as the window does.
    void AQbeCallWithDetAfterScroll();
    void BtnCloseCallClick();
    // "Převzít": the selected call becomes the logged-in user's; one taken by somebody else is
    // taken over only after a question naming who has it.
    void BtnTakeCallClick();
    void BtnTechnicianClick();
    void BtnPassengersFreedClick();
    void BtnAlarmEndClick();
    void DBMemoCallPoznamkaEnter();
    void DBMemoCallPoznamkaExit();
    void DbGridCallingDblClick();
    void DbGridCallingSortCol(QTableView* grid, int iColBtn);
    void TmrDisplayingTimer();
    void TmrRefreshCallsTimer();
    void PnlCallingInfoDblClick();

    // The colours of a call (0x00BBGGRR values of the original written as RGB).
    static QColor gridColour(CallList::Shade shade);
    QColor panelColour(CallList::Shade shade) const;

signals:
    // The first failure of a series, with the reason; and the first good refresh after it.
    void refreshFailed(const QString& text);
    void refreshRestored();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initGrid();
    void initConnections();
    void layOutColumns();
    void showDetail(int row);
    void showCallingInfo(const QString& text);
    void DBMemoCallPoznamkaChange();
    void reportError(const std::exception& error);
    void showRefreshFailure(const QString& reason, bool noteUnsaved, bool listUnread);
    void refreshSucceeded();
    void showActions(int row);
    void showTimeline(int row);
    void recordStep(CallActions::Action step);
    void sendTechnicianSms(const QString& text, const QString& number);

    std::unique_ptr<Ui::CallsPage> ui_;
    CallList& calls_;
    CallPageActions* actions_;
    QTimer* tmrDisplaying_;
    QTimer* tmrRefreshCalls_;
    bool refreshFailing_ = false;
    bool retrySavesNote_ = false;
    qint64 pendingCallKey_ = 0;
    QDateTime lastRefreshed_;
    std::function<bool()> callBackEnabled_;
    CallBackTarget* callBackTarget_ = nullptr;
    bool columnsLaidOut_ = false;
    DbGridDelegate* gridDelegate_ = nullptr;
    QListWidget* liBCallActions_ = nullptr;
    QAction* mnITakeCall_ = nullptr;
    TFrmCallStep* frmCallStep_ = nullptr;
    std::function<TModemInfo*()> smsLine_;
    std::function<void(QWidget*)> translate_;
};
