#pragma once

#include <QObject>

#include <QList>

class QFrame;
class QToolButton;

// The buttons of a data navigator, placed into an empty frame of a window's design: first,
// prior, next, last and, for an editable side, post and cancel. Each button is named after the
// frame and its function (DbNavDstLngPost), so that tests and translations find it.
class EditNavigator : public QObject
{
    Q_OBJECT

public:
    enum Button
    {
        First,
        Prior,
        Next,
        Last,
        Post,
        Cancel
    };

    EditNavigator(QFrame* frame, const QList<Button>& buttons);

    QToolButton* button(Button which) const;
    void setEditing(bool editing); // post and cancel are enabled while a row is being edited

signals:
    void clicked(EditNavigator::Button button);

private:
    QList<QToolButton*> buttons_; // by Button, null where absent
};
