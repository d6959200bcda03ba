#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TFrmFind;
}

// The dialog "Vyhledání hodnoty ve sloupci" of the grid search: the column searched (read
// only), the value, "Vše začínající zadanými znaky", and how to go on.
class TFrmFind : public QDialog
{
    Q_OBJECT

public:
    enum Choice
    {
        Cancel = QDialog::Rejected,
        FindFirst = 100, // "Hledat první", also Enter in the value
        FindNext,        // "Hledat další"
    };

    // translate: translates the dialog into the current language (the database's texts).
    explicit TFrmFind(std::function<void(QWidget*)> translate, QWidget* parent = nullptr);
    ~TFrmFind() override;

    Ui::TFrmFind* ui() const { return ui_.get(); }

    // Shows the dialog for the column with that title; the value typed before is offered again.
    Choice Ask(const QString& columnTitle);

    QString value() const;
    bool beginning() const; // "Vše začínající zadanými znaky"

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFrmFind> ui_;
    std::function<void(QWidget*)> translate_;
    int translatedLanguage_ = -1;
};
