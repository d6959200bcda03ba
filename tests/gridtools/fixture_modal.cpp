/*
 * Polls for the named modal dialog every 5 ms through a chain of single-shot timers and calls
 * answer each time it finds it visible and active. The shared flag lets the destructor end the
 * chain even though the timer lambdas still hold their own copies of the pointers.
 */
#include "fixture_modal.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {
void poll(const QString& name, const std::function<void(QWidget*)>& answer,
          std::shared_ptr<int> answered, std::shared_ptr<bool> active)
{
    QTimer::singleShot(5, [=] {
        if (!*active)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible()) {
            ++*answered;
            answer(modal);
        }
        poll(name, answer, answered, active);
    });
}
} // namespace

ModalAnswer::ModalAnswer(const QString& dialogName, std::function<void(QWidget*)> answer)
    : answered_(std::make_shared<int>(0)), active_(std::make_shared<bool>(true))
{
    poll(dialogName, answer, answered_, active_);
}

ModalAnswer::~ModalAnswer()
{
    *active_ = false;
}
