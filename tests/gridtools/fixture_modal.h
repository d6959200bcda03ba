#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Answers the next modal dialog whose objectName is dialogName, once it is shown: answer gets
// it (fills fields, clicks a button). Returns at once; counts how often it was answered.
class ModalAnswer
{
public:
    ModalAnswer(const QString& dialogName, std::function<void(QWidget*)> answer);
    ~ModalAnswer();
    int answered() const { return *answered_; }

private:
    std::shared_ptr<int> answered_;
    std::shared_ptr<bool> active_;
};
