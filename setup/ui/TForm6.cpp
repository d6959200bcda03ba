/*
 * Edits the board's parameters in one dialog. Each combo box is matched to a numbered list
 * parameter from ParameterTable, and Edit15 holds the confirmation text, which is slot 15 of a
 * Choice. Button1 starts a default write and Button2 starts a write of the current choice. Either
 * way, a 50 ms timer polls m_write until its outcome is finished, then re-enables the buttons and
 * shows any message. The event filter blocks unwanted typing and complains when a field is left
 * empty. Closing by close() or by done() stops both timers and the write.
 */
#include "TForm6.h"

#include "MessageBoxes.h"
#include "ParvelLink.h"
#include "ui_TForm6.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

using ParameterTable::Choice;

namespace {

// Both timers poll the write at this interval, so a finished dialogue is noticed within about 50
// ms.
constexpr int TimerIntervalMs = 50;

// A key press that would type a character (navigation keys are no key presses here).
bool typesCharacter(const QKeyEvent* key)
{
    // Navigation and modifier keys carry empty text or a non-printing character, so this returns
    // false and the filter lets them through.
    return !key->text().isEmpty() && key->text().front().isPrint();
}

} // namespace

TForm6::TForm6(ParvelLink& link, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TForm6>()), m_link(link), m_write(link)
{
    m_ui->setupUi(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer1.setInterval(TimerIntervalMs);
    Timer2.setInterval(TimerIntervalMs);
    // The validator takes only digits, "*" and "#", up to ConfirmationMaxLength of them, and is
    // parented to Edit15 so it is freed with it.
    m_ui->Edit15->setValidator(new QRegularExpressionValidator(
        QRegularExpression(
            QStringLiteral("[0-9*#]{0,%1}").arg(ParameterTable::ConfirmationMaxLength)),
        m_ui->Edit15));
    // The lists are filled before showTexts runs, because setting a current index needs the items
    // already in place.
    fillLists();
    showTexts(Choice::initial());
    initConnections();
}

TForm6::~TForm6() = default;

// Finds the combo box by the object name the table gives for that number; an unknown number gives
// nullptr. fillLists, showTexts and currentChoice use the result unchecked, so every table entry
// must name an existing control.
QComboBox* TForm6::listBox(int number) const
{
    const ParameterTable::ListParameter* parameter = ParameterTable::listParameter(number);
    return parameter ? findChild<QComboBox*>(parameter->control) : nullptr;
}

void TForm6::fillLists()
{
    for (const ParameterTable::ListParameter& parameter : ParameterTable::listParameters()) {
        QComboBox* box = listBox(parameter.number);
        box->addItems(parameter.items);
        box->installEventFilter(this);
    }
    m_ui->Edit15->installEventFilter(this);
}

void TForm6::initConnections()
{
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TForm6::Button3Click);
    connect(&Timer1, &QTimer::timeout, this, &TForm6::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TForm6::Timer2Timer);
}

void TForm6::showTexts(const Choice& choice)
{
    // Parameter n reads texts[n - 1], and QList::value gives an empty string past the end. The
    // position found is lowered by one for the zero-based combo index: position 1 selects the
    // first item, and position 0 gives -1, which clears the selection.
    for (const ParameterTable::ListParameter& parameter : ParameterTable::listParameters())
        listBox(parameter.number)
            ->setCurrentIndex(
                ParameterTable::positionOf(parameter, choice.texts.value(parameter.number - 1)) -
                1);
    // Slot 15 is the confirmation text, not a list.
    m_ui->Edit15->setText(choice.texts.value(15));
    m_ui->CheckBox1->setChecked(choice.shorterDetection);
}

Choice TForm6::currentChoice() const
{
    Choice choice;
    // Sixteen slots are made so that indexes 0 to 15 exist before the lists and Edit15 fill them;
    // the radio buttons read below are never set by showTexts.
    choice.texts.resize(16);
    for (const ParameterTable::ListParameter& parameter : ParameterTable::listParameters())
        choice.texts[parameter.number - 1] = listBox(parameter.number)->currentText();
    choice.texts[15] = m_ui->Edit15->text();
    choice.shorterDetection = m_ui->CheckBox1->isChecked();
    choice.dayMode = m_ui->RadioButton1->isChecked();
    choice.emergencyCalls = m_ui->RadioButton3->isChecked();
    choice.acknowledge = m_ui->RadioButton5->isChecked();
    return choice;
}

void TForm6::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore after minimizing.
    // Only a show requested by the program resets the form.
    if (!event->spontaneous())
        FormShow();
}

void TForm6::FormShow()
{
    m_ui->Label46->setText(m_link.chosenSerial());
    setButtonsEnabled(true);
    m_ui->CheckBox1->setChecked(true);
}

void TForm6::setButtonsEnabled(bool enabled)
{
    m_ui->Button1->setEnabled(enabled);
    m_ui->Button2->setEnabled(enabled);
    m_ui->Button3->setEnabled(enabled);
}

void TForm6::Button1Click()
{
    // The defaults go on screen at once, while the write runs on and Timer2 polls it until it
    // finishes.
    m_write.startDefault();
    Choice defaults = Choice::defaults();
    showTexts(defaults);
    setButtonsEnabled(false);
    Timer2.start();
}

void TForm6::Button2Click()
{
    // The board would take "AT@P16" without a value, or with one it cannot store.
    if (!ParameterTable::isValidConfirmation(m_ui->Edit15->text())) {
        // The flag keeps eventFilter's focus-out check from raising a second box when this modal
        // box takes focus away from Edit15.
        m_complaining = true;
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("You must fill in this field"));
        m_ui->Edit15->setFocus();
        m_complaining = false;
        return;
    }
    m_write.startWrite(currentChoice());
    Timer1.start();
    setButtonsEnabled(false);
}

void TForm6::Button3Click()
{
    close();
}

void TForm6::finishTick(const ParameterWrite::Outcome& outcome, QTimer& timer)
{
    // An unfinished poll leaves the timer running. Once finished, only the timer that polled is
    // stopped, and an empty message shows no box.
    if (!outcome.finished)
        return;
    timer.stop();
    setButtonsEnabled(true);
    if (!outcome.message.isEmpty())
        ShowMessageBox(this, QMessageBox::Warning, outcome.message);
}

void TForm6::Timer1Timer()
{
    finishTick(m_write.poll(), Timer1);
}

void TForm6::Timer2Timer()
{
    finishTick(m_write.poll(), Timer2);
}

void TForm6::FormClose()
{
    // The timers stop before the write, so no poll reaches m_write after it has been stopped.
    Timer1.stop();
    Timer2.stop();
    m_write.stop();
}

void TForm6::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TForm6::done(int result)
{
    FormClose(); // Escape closes a dialog without a close event
    QDialog::done(result);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event)
{
    const bool isText = watched == m_ui->Edit15;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true eats the key. Typing "a" into a list is eaten; in Edit15, "5" passes and
        // "a" is eaten.
        if (!typesCharacter(key))
            return false;
        // The lists take no typing; the text takes digits, "*" and "#" only.
        return !isText || !ParameterTable::isConfirmationCharacter(key->text().front());
    }
    // The check runs only while the dialog is visible and no box of its own is up. Only the combo
    // boxes and Edit15 have this filter installed, which is what makes the static_cast hold.
    if (event->type() == QEvent::FocusOut && !m_complaining && isVisible()) {
        auto* control = qobject_cast<QWidget*>(watched);
        const QString text =
            isText ? m_ui->Edit15->text() : static_cast<QComboBox*>(watched)->currentText();
        if (text.isEmpty() && control) {
            m_complaining = true;
            ShowMessageBox(this, QMessageBox::Warning,
                           QStringLiteral("You must fill in this field"));
            control->setFocus();
            m_complaining = false;
        }
    }
    return false;
}
