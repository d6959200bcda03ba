#pragma once

#include <QStyledItemDelegate>

#include <functional>

struct LineOption;

// Draws the grid of a board's optional commands: the header row (messages 1034-1037) in the
// fixed colour and bold, then one row per option with its check box picture, command, expected
// answer end and "OK" send button picture (pressed while the option is pressed).
class ModemCommandDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // option(i) gives the option of command row i + 1, null when there is none.
    using OptionSource = std::function<const LineOption*(int index)>;

    explicit ModemCommandDelegate(OptionSource options, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintHeader(QPainter* painter, const QStyleOptionViewItem& cell, int column) const;
    static void paintText(QPainter* painter, const QRect& rect, const QString& text, bool bold);
    static void paintCheckBox(QPainter* painter, const QStyleOptionViewItem& cell, bool ticked);
    static void paintSendButton(QPainter* painter, const QStyleOptionViewItem& cell, bool pressed);

    OptionSource options_;
};
