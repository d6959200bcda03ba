/*
 * Applies the plug-in's visible-controls lines to the widgets of the parameter page and collects
 * the parameter values back from them. reset hides the controls tagged for it and deletes check
 * boxes. applyLine finds a component by name anywhere under the window and hands a property first
 * to applyToAnyControl, then to applyToKind. collect walks the page and its shown panels and
 * records each shown, tagged control into a NameValueList. A grid's SQL goes to the gridStatement
 * callback given at construction.
 */
#include "ParameterPage.h"

#include "ComponentTag.h"
#include "ControlProperty.h"
#include "RadioGroup.h"
#include "TabSheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <cmath>

namespace {

// Bits of a control's component tag: hide the control on reset, and report its value when
// collecting.
constexpr quint32 tagHiddenAtReset = 0x1;
constexpr quint32 tagCollected = 0x2;
// Day 0 of the day numbers exchanged with the plug-in; dayNumberOf and the DATE property both
// count from it, and earlier dates give negative numbers.
const QDate dayZero(1899, 12, 30);

bool isPanel(const QObject* object)
{
    // Only a plain QFrame counts as a panel; subclasses such as QLabel or QGroupBox have other
    // meta-objects.
    return object && object->metaObject() == &QFrame::staticMetaObject;
}

// A panel's caption is a label of its own at the top of its layout.
QLabel* panelCaption(QFrame* panel, bool create)
{
    // The name is derived from the panel's, so a second call finds the label made by the first
    // instead of adding another.
    const QString name = panel->objectName() + QStringLiteral("Caption");
    if (auto* label = panel->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly))
        return label;
    auto* layout = qobject_cast<QBoxLayout*>(panel->layout());
    // Without create, or without a box layout to insert into, there is no caption and nullptr
    // comes back.
    if (!create || !layout)
        return nullptr;
    auto* label = new QLabel(panel);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // Index 0 puts the caption above the panel's other controls.
    layout->insertWidget(0, label);
    return label;
}

// The low byte is red: 0x0000FF gives red and 0xFF0000 blue.
QColor fromColorValue(int value)
{
    // The value is 0x00BBGGRR; negative values name system colours, which have no fixed value.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void setBackground(QWidget* control, const QColor& color)
{
    // The selector names only this object, so child widgets keep their own backgrounds; any style
    // sheet set on the control before is replaced.
    control->setStyleSheet(
        QStringLiteral("#%1 { background-color: %2; }").arg(control->objectName(), color.name()));
}

// Alignment in the old sense: the control moves to the start or the end of its parent's box
// layout, or takes the free room.
bool applyAlign(QWidget* control, ControlProperty::Align align)
{
    using ControlProperty::Align;
    // Only a control that sits in its parent's box layout can be realigned; otherwise false
    // reports the property as not applied.
    auto* layout = control->parentWidget()
                       ? qobject_cast<QBoxLayout*>(control->parentWidget()->layout())
                       : nullptr;
    if (!layout || layout->indexOf(control) < 0)
        return false;
    // The control is removed first so that re-inserting it does not add it twice; its new position
    // in the layout then sets its place.
    layout->removeWidget(control);
    switch (align) {
    case Align::Top:
    case Align::Left:
        // Index 0 is the top of a vertical box and the left of a horizontal one.
        layout->insertWidget(0, control);
        break;
    case Align::Bottom:
    case Align::Right:
        layout->addWidget(control);
        break;
    case Align::Client:
        // Stretch factor 1 gives it the box's spare room.
        layout->addWidget(control, 1);
        control->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        break;
    case Align::None:
        // None keeps the control in the layout, moved to the end without stretch.
        layout->addWidget(control);
        break;
    }
    return true;
}

} // namespace

// gridStatement may be empty; a grid's SQL property then reports failure.
ParameterPage::ParameterPage(QWidget* window, QWidget* pnlSetParams, QGroupBox* grBParam,
                             GridStatement gridStatement)
    : window_(window), page_(pnlSetParams), grBParam_(grBParam),
      gridStatement_(std::move(gridStatement))
{
}

int ParameterPage::dayNumberOf(const QDate& date)
{
    // Whole days from dayZero: the day after it is 1, the day before it -1.
    return int(dayZero.daysTo(date));
}

QObject* ParameterPage::findComponent(const QString& name) const
{
    // An empty name matches nothing, not even an unnamed widget.
    if (name.isEmpty())
        return nullptr;
    // Searches every descendant of the window, not only the page. When several names differ only
    // in letter case, the first one in findChildren order wins.
    const QList<QObject*> components = window_->findChildren<QObject*>();
    for (QObject* component : components) {
        if (component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    }
    return nullptr;
}

void ParameterPage::resetChildren(QWidget* panel)
{
    // Nested panels are reset depth-first, and a tagged panel is hidden after its own children.
    for (QObject* child : panel->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control)
            continue;
        if (isPanel(control))
            resetChildren(control);
        // Controls without the tag keep their visibility.
        if (ComponentTag(control) & tagHiddenAtReset)
            control->hide();
    }
}

void ParameterPage::reset()
{
    resetChildren(page_);
    // Every check box under grBParam_, at any depth, is deleted, including those created by
    // ADDITEM lines.
    const QList<QCheckBox*> added = grBParam_->findChildren<QCheckBox*>();
    for (QCheckBox* box : added)
        delete box;
    // The page is shown again so that isShowing can hold for its controls when collecting.
    page_->show();
}

void ParameterPage::showWithParents(QWidget* control)
{
    control->show();
    // A hidden ancestor would keep the control invisible, so parents are shown up to the page, a
    // window or a widget for which TabWidgetOfPage finds a tab widget; those are left as they are.
    for (QWidget* parent = control->parentWidget();
         parent && parent != page_ && !parent->isWindow() && !TabWidgetOfPage(parent);
         parent = parent->parentWidget())
        parent->show();
}

void ParameterPage::applyLine(const QString& name, const QString& value)
{
    // The component part is looked up without regard to letter case.
    const ControlProperty::Target target = ControlProperty::splitName(name);
    QObject* component = findComponent(target.component);
    // Lines naming an unknown component are ignored.
    if (!component)
        return;
    // A name with a keyword, or with a dot even when the keyword is empty, is a property line;
    // whether it applied is not reported.
    if (!target.keyword.isEmpty() || name.contains(QLatin1Char('.'))) {
        applyProperty(component, target.keyword, value);
        return;
    }
    // Without a keyword, the value "Visible" (any case, blanks around it ignored) shows a panel or
    // check box.
    const bool visibleWord =
        value.trimmed().compare(QLatin1String("Visible"), Qt::CaseInsensitive) == 0;
    if (isPanel(component) || qobject_cast<QCheckBox*>(component)) {
        if (visibleWord) {
            applyProperty(component, QStringLiteral("VISIBLE"), QStringLiteral("TRUE"));
            return;
        }
    }
    // For a check box any other bare value is its caption, and the box is first shown when it is
    // hidden. Other kinds ignore a bare value.
    if (auto* box = qobject_cast<QCheckBox*>(component)) {
        if (!box->isVisibleTo(window_) || box->isHidden())
            applyProperty(box, QStringLiteral("VISIBLE"), QStringLiteral("TRUE"));
        applyProperty(box, QStringLiteral("CAPTION"), value);
    }
}

bool ParameterPage::applyProperty(QObject* component, const QString& keyword, const QString& value)
{
    auto* control = qobject_cast<QWidget*>(component);
    if (!control)
        return false;
    // The keyword is normalised once here, so both appliers compare it with the upper-case words.
    const QString key = ControlProperty::normalizedKeyword(keyword);
    const QString trimmed = value.trimmed();
    // Properties shared by all widgets are tried first; a keyword that neither applier takes gives
    // false.
    return applyToAnyControl(control, key, trimmed) || applyToKind(control, key, trimmed);
}

bool ParameterPage::applyToAnyControl(QWidget* control, const QString& key, const QString& value)
{
    if (key == QLatin1String("ENABLED")) {
        // Any value isYes does not accept disables the control.
        control->setEnabled(ControlProperty::isYes(value));
        return true;
    }
    if (key == QLatin1String("VISIBLE")) {
        // Showing also shows hidden parents; hiding touches only the control.
        if (ControlProperty::isYes(value))
            showWithParents(control);
        else
            control->hide();
        return true;
    }
    if (key == QLatin1String("HINT")) {
        control->setToolTip(value);
        return true;
    }
    if (key == QLatin1String("ANCHORS")) {
        // Anchored on both opposite sides, a control stretches with its parent.
        const ControlProperty::Anchors anchors = ControlProperty::parseAnchors(value);
        // Anchored left and right but not top and bottom, a control expands horizontally and keeps
        // its preferred height.
        control->setSizePolicy(
            anchors.left && anchors.right ? QSizePolicy::Expanding : QSizePolicy::Preferred,
            anchors.top && anchors.bottom ? QSizePolicy::Expanding : QSizePolicy::Preferred);
        return true;
    }
    if (key == QLatin1String("ALIGN")) {
        const auto align = ControlProperty::parseAlign(value);
        // An unknown word, or a control outside a box layout, gives false.
        return align && applyAlign(control, *align);
    }
    const bool position = key == QLatin1String("LEFT") || key == QLatin1String("TOP");
    const bool size = key == QLatin1String("WIDTH") || key == QLatin1String("HEIGHT");
    if (!position && !size)
        return false;
    // A value that is not an integer is rejected for a position or size.
    const auto number = ControlProperty::parseInteger(value);
    if (!number)
        return false;
    // LEFT and TOP move the control on one axis only. WIDTH and HEIGHT fix its size, with negative
    // numbers clamped to 0.
    if (key == QLatin1String("LEFT"))
        control->move(*number, control->y());
    else if (key == QLatin1String("TOP"))
        control->move(control->x(), *number);
    else if (key == QLatin1String("WIDTH"))
        control->setFixedWidth(std::max(*number, 0));
    else
        control->setFixedHeight(std::max(*number, 0));
    return true;
}

bool ParameterPage::applyToKind(QWidget* control, const QString& key, const QString& value)
{
    // group excludes radio groups, so ADDITEM never adds check boxes to a RadioGroup, while
    // CAPTION still titles it through the group-box cast.
    auto* panel = isPanel(control) ? static_cast<QFrame*>(control) : nullptr;
    auto* label = qobject_cast<QLabel*>(control);
    auto* check = qobject_cast<QCheckBox*>(control);
    auto* radio = qobject_cast<RadioGroup*>(control);
    auto* group = radio ? nullptr : qobject_cast<QGroupBox*>(control);
    // Only these kinds take COLOR and CAPTION.
    const bool captioned = panel || label || check || radio || group;

    if (key == QLatin1String("COLOR") && captioned) {
        const auto color = ControlProperty::parseInteger(value);
        // Negative numbers name system colours, which fromColorValue cannot map, so they are
        // rejected.
        if (!color || *color < 0)
            return false;
        setBackground(control, fromColorValue(*color));
        return true;
    }
    if (key == QLatin1String("CAPTION") && captioned) {
        // resolveCaption turns the raw value into the shown text before any control takes it.
        const QString caption = ControlProperty::resolveCaption(value);
        // A panel gets a caption label created on first use; every other captioned kind sets its
        // own text or title.
        if (panel)
            panelCaption(panel, true)->setText(caption);
        else if (label)
            label->setText(caption);
        else if (check)
            check->setText(caption);
        else
            static_cast<QGroupBox*>(control)->setTitle(caption);
        return true;
    }
    if (key == QLatin1String("ALIGNMENT") && (panel || label)) {
        const auto alignment = ControlProperty::parseTextAlignment(value);
        // A panel aligns its caption label, creating it if needed. False when no label can be made
        // or the word is unknown.
        QLabel* target = label ? label : panelCaption(panel, true);
        if (!alignment || !target)
            return false;
        target->setAlignment(*alignment);
        return true;
    }
    if (key == QLatin1String("WORDWRAP") && label) {
        label->setWordWrap(ControlProperty::isYes(value));
        return true;
    }
    if (key == QLatin1String("CHECKED") && check) {
        // toggled() runs the box's click behaviour when the state changes.
        check->setChecked(ControlProperty::isYes(value));
        return true;
    }
    // A value that is not an integer leaves the radio group as it was and gives false.
    if (radio && key == QLatin1String("COLUMNS")) {
        const auto columns = ControlProperty::parseInteger(value);
        if (columns)
            radio->setColumns(*columns);
        return columns.has_value();
    }
    if (radio && key == QLatin1String("ITEMS")) {
        radio->setItems(ControlProperty::parseItems(value));
        return true;
    }
    if (radio && key == QLatin1String("ITEMINDEX")) {
        const auto index = ControlProperty::parseInteger(value);
        if (index)
            radio->setItemIndex(*index);
        return index.has_value();
    }
    // The new box is named after its own caption, so later lines can address it by that text, and
    // collect reports it under that name when it is tagged.
    if (group && key == QLatin1String("ADDITEM")) {
        if (value.isEmpty())
            return false;
        auto* box = new QCheckBox(value, group);
        box->setObjectName(value);
        // A group without a layout still owns the box, which then sits at the group's top-left
        // corner.
        if (group->layout())
            group->layout()->addWidget(box);
        // A widget added to a parent that is already visible stays hidden until shown.
        box->show();
        return true;
    }
    if (auto* date = qobject_cast<QDateEdit*>(control); date && key == QLatin1String("DATE")) {
        const auto days = ControlProperty::parseDayNumber(value);
        if (!days)
            return false;
        // The fraction, the time of day, is floored away: 2.75 becomes day 2 and -0.5 day -1,
        // counted from dayZero.
        date->setDate(dayZero.addDays(qint64(std::floor(*days))));
        return true;
    }
    // An editable combo takes any text. A fixed one selects the exact item, and an unknown text
    // gives index -1, which clears the selection.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && key == QLatin1String("TEXT")) {
        if (combo->isEditable())
            combo->setEditText(value);
        else
            combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly));
        return true;
    }
    if (auto* grid = qobject_cast<QTableView*>(control); grid && key == QLatin1String("SQL"))
        return gridStatement_ && gridStatement_(grid, value);
    // The keyword is unknown or does not suit this kind of control.
    return false;
}

bool ParameterPage::isShowing(const QWidget* control) const
{
    // The control must be visible within the page and the page within the window, so controls of a
    // hidden page are never collected, whether or not the window itself is shown.
    return control->isVisibleTo(page_) && page_->isVisibleTo(window_);
}

void ParameterPage::collectChildren(const QWidget* parent, NameValueList& parameters) const
{
    for (QObject* child : parent->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control)
            continue;
        // Panels are searched only when shown within their parent, so tagged controls on a hidden
        // panel are skipped.
        if (isPanel(control) && control->isVisibleTo(parent))
            collectChildren(control, parameters);
        // Untagged or hidden controls give no parameter.
        if (!(ComponentTag(control) & tagCollected) || !isShowing(control))
            continue;
        if (auto* date = qobject_cast<QDateEdit*>(control)) {
            // A date goes as its day number, the whole days from dayZero.
            parameters.set(date->objectName(), QString::number(dayNumberOf(date->date())));
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // An empty current text sends nothing, because set() removes the name instead of
            // storing an empty value.
            parameters.set(combo->objectName(), combo->currentText());
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            // A check box always gives TRUE or FALSE, never an empty value.
            parameters.set(check->objectName(),
                           check->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        } else if (auto* grid = qobject_cast<QTableView*>(control)) {
            auto* model = qobject_cast<QSqlQueryModel*>(grid->model());
            if (!model || model->columnCount() == 0)
                continue;
            // A dataset that has rows always stands on one; the grid's may not be chosen yet.
            const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
            // An empty dataset (row 0 of 0 rows) gives no parameter.
            if (row >= model->rowCount())
                continue;
            const QSqlRecord record = model->record(row);
            // The parameter takes the first column's name and its value in the chosen row; the
            // other columns are not sent.
            parameters.set(record.fieldName(0), record.value(0).toString());
        }
    }
}

NameValueList ParameterPage::collect() const
{
    NameValueList parameters;
    // A later control overwrites an earlier one whose name differs only in letter case, because
    // set() replaces entries in place.
    collectChildren(page_, parameters);
    return parameters;
}
