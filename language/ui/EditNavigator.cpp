/*
 * Builds tool buttons for the chosen navigator functions into a frame and passes their clicks on
 * as one clicked(Button) signal. buttons_ is indexed by the Button value and holds null for
 * functions not chosen, so button() and setEditing() work for any navigator.
 */
#include "EditNavigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
struct ButtonLook
{
    const char* name;
    const char* text;
    const char* hint;
};
// Indexed by Button, so the order must match the enum: First, Prior, Next, Last, Post, Cancel.
constexpr ButtonLook looks[] = {{"First", "|<", "First"},   {"Prior", "<", "Prior"},
                                {"Next", ">", "Next"},      {"Last", ">|", "Last"},
                                {"Post", "\u2713", "Post"}, {"Cancel", "\u2715", "Cancel"}};
} // namespace

EditNavigator::EditNavigator(QFrame* frame, const QList<Button>& buttons)
    : QObject(frame), buttons_(int(std::size(looks)), nullptr)
{
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const Button which : buttons) {
        const ButtonLook& look = looks[which];
        auto* button = new QToolButton(frame);
        button->setObjectName(frame->objectName() + QLatin1String(look.name));
        button->setText(QString::fromUtf8(look.text));
        button->setToolTip(QLatin1String(look.hint));
        layout->addWidget(button);
        buttons_[which] = button;
        connect(button, &QToolButton::clicked, this, [this, which] { emit clicked(which); });
    }
    // Starts out not editing, so post and cancel begin disabled.
    setEditing(false);
}

QToolButton* EditNavigator::button(Button which) const
{
    // value() returns null for an index out of range instead of failing.
    return buttons_.value(which);
}

void EditNavigator::setEditing(bool editing)
{
    for (const Button which : {Post, Cancel}) {
        if (QToolButton* button = buttons_[which])
            button->setEnabled(editing);
    }
}
