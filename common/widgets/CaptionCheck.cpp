/*
 * Collects the empty captions of the application's widgets and, when an environment variable names
 * a file, writes them there and quits once the event loop first waits. The constructor connects
 * the event dispatcher's aboutToBlock to loopWaits, which arms a single delayed timer. The timer
 * runs writeAndQuit, which calls EmptyCaptions. EmptyCaptions first records the controls captioned
 * by a non-empty buddy label, then hands every widget to a Collector. The Collector dispatches by
 * widget type, counts each caption it looks at and keeps the empty ones with their kind and object
 * path.
 */
#include "CaptionCheck.h"

#include "ComponentTag.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

// What the check waits after the loop first waits: posted work of the start (a state box, a
// queued offer) comes in between.
constexpr int settleMs = 300;

// Joins names from the root down to the object, using the class name where an object has no name
// and dropping "qt_" objects: a label "ok" in an unnamed QDialog gives "QDialog/ok".
QString objectPath(const QObject* object)
{
    QStringList names;
    for (const QObject* at = object; at; at = at->parent()) {
        if (at->objectName().startsWith(QLatin1String("qt_")))
            continue;
        names.prepend(at->objectName().isEmpty()
                          ? QString::fromLatin1(at->metaObject()->className())
                          : at->objectName());
    }
    return names.join(QLatin1Char('/'));
}

// True for objects named "qt_" or "_q_", a table's corner button, anything inside a calendar
// widget, and direct children of a tab bar, line edit, spin box or combo box.
bool isQtPart(const QObject* object)
{
    if (object->objectName().startsWith(QLatin1String("qt_")) ||
        object->objectName().startsWith(QLatin1String("_q_")) ||
        object->inherits("QTableCornerButton"))
        return true;
    for (const QObject* at = object; at; at = at->parent()) {
        if (qobject_cast<const QCalendarWidget*>(at))
            return true;
    }
    const QObject* parent = object->parent();
    return qobject_cast<const QTabBar*>(parent) || qobject_cast<const QLineEdit*>(parent) ||
           qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent);
}

// A picture with a hint is a caption too (a tool button of a toolbar).
bool pictureWithHint(const QIcon& icon, const QString& hint)
{
    return !icon.isNull() && !hint.trimmed().isEmpty();
}

// Holds one pass's results: empty gathers the entries, checked counts every caption passed to
// check.
struct Collector
{
    QStringList empty;
    int checked = 0;
    // A check box in a table of settings has its caption in the label beside it.
    QSet<const QWidget*> labelled;

    // Every call counts; text of only whitespace counts as empty, and the entry reads kind, space,
    // path and then the detail, such as " #2" for the third tab.
    void check(const QString& text, const QString& kind, const QObject* object,
               const QString& detail = {})
    {
        ++checked;
        if (text.trimmed().isEmpty())
            empty << kind + QLatin1Char(' ') + objectPath(object) + detail;
    }

    // Skips separators, Qt's own actions and icon actions that have a tool tip; the detail names
    // the widget that holds the action.
    void actions(const QWidget* widget)
    {
        for (const QAction* action : widget->actions()) {
            if (action->isSeparator() || isQtPart(action) ||
                pictureWithHint(action->icon(), action->toolTip()))
                continue;
            check(action->text(), QStringLiteral("action"), action,
                  QStringLiteral(" (in ") + objectPath(widget) + QLatin1Char(')'));
        }
    }

    // Tool buttons showing an arrow or a default action are skipped, and so is a control that a
    // buddy label captions.
    void button(const QAbstractButton* button)
    {
        const auto* tool = qobject_cast<const QToolButton*>(button);
        if ((tool && (tool->arrowType() != Qt::NoArrow || tool->defaultAction())) ||
            pictureWithHint(button->icon(), button->toolTip()) || labelled.contains(button))
            return;
        check(button->text(), QStringLiteral("button"), button);
    }

    void tabs(const QTabBar* bar)
    {
        for (int index = 0; index < bar->count(); ++index)
            check(bar->tabText(index), QStringLiteral("tab"), bar,
                  QStringLiteral(" #%1").arg(index));
    }

    // Only a shown horizontal header with a model gives column titles; hidden sections are
    // skipped, and the path is the header's parent with the section number.
    void columns(const QHeaderView* header)
    {
        if (header->orientation() != Qt::Horizontal || header->isHidden() || !header->model())
            return;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            check(header->model()->headerData(section, Qt::Horizontal).toString(),
                  QStringLiteral("column"), header->parent(), QStringLiteral(" #%1").arg(section));
        }
    }

    // After the actions, at most one caption kind applies: button, tab bar, header, or a label
    // that is tagged translated, has a buddy or carries the "caption" property; other labels may
    // stay empty.
    void widget(const QWidget* widget)
    {
        if (isQtPart(widget))
            return;
        actions(widget);
        if (const auto* asButton = qobject_cast<const QAbstractButton*>(widget))
            button(asButton);
        else if (const auto* bar = qobject_cast<const QTabBar*>(widget))
            tabs(bar);
        else if (const auto* header = qobject_cast<const QHeaderView*>(widget))
            columns(header);
        else if (const auto* label = qobject_cast<const QLabel*>(widget);
                 label && ((ComponentTag(label) & tagTranslated) != 0 || label->buddy() ||
                           label->property("caption").toBool()))
            check(label->text(), QStringLiteral("label"), label);
    }
};

} // namespace

// With the variable unset, or no event dispatcher yet, nothing is connected and the check never
// runs.
CaptionCheck::CaptionCheck() : file_(qEnvironmentVariable("MOVEXA_CAPTION_CHECK"))
{
    if (file_.isEmpty())
        return;
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &CaptionCheck::loopWaits);
}

// The first pass must finish before the second, so that button() already knows which controls are
// captioned by a label.
QStringList CaptionCheck::EmptyCaptions(int* checked)
{
    Collector collector;
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QWidget* widget : widgets) {
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && label->buddy() && !label->text().trimmed().isEmpty())
            collector.labelled.insert(label->buddy());
    }
    for (const QWidget* widget : widgets)
        collector.widget(widget);
    // Sorting makes the file's order independent of the order of allWidgets.
    collector.empty.sort();
    if (checked)
        *checked = collector.checked;
    return collector.empty;
}

// aboutToBlock fires on every wait; the flag lets only the first one start the timer, so the file
// is written once.
void CaptionCheck::loopWaits()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(settleMs, this, &CaptionCheck::writeAndQuit);
}

void CaptionCheck::writeAndQuit()
{
    int checked = 0;
    const QStringList empty = EmptyCaptions(&checked);
    QFile file(file_);
    // The file is truncated on each run; when it cannot be opened, the failure goes to stderr and
    // the program still quits.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        file.write(QStringLiteral("checked %1\n").arg(checked).toUtf8());
        for (const QString& line : empty)
            file.write((line + QLatin1Char('\n')).toUtf8());
    } else {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file_));
    }
    file.close();
    // Ends a dialog's loop of the start too.
    QApplication::quit();
}
