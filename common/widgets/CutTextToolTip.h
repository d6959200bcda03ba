#pragma once

class QAbstractItemView;
class QHelpEvent;
class QString;
class QStyleOptionViewItem;

// For a grid delegate's helpEvent: a cell whose text does not fit its width shows the whole
// text as a tool tip. True when the event was taken.
bool ShowCutTextToolTip(QHelpEvent* event, QAbstractItemView* view,
                        const QStyleOptionViewItem& option, const QString& text);
