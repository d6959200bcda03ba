/*
 * Runs the find dialog modally and reports which button closed it. Both find buttons end exec with
 * their own codes, Storno rejects, and Ask maps every other result to Cancel. value and beginning
 * read the fields after Ask returns. showEvent translates the dialog again only after the language
 * has changed.
 */
#include "TFrmFind.h"

#include "ui_TFrmFind.h"

#include "LiftGlobal.h"

TFrmFind::TFrmFind(std::function<void(QWidget*)> translate, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFrmFind>()), translate_(std::move(translate))
{
    ui_->setupUi(this);
    connect(ui_->BtnFindFirst, &QPushButton::clicked, this, [this] { done(FindFirst); });
    connect(ui_->BtnFindNext, &QPushButton::clicked, this, [this] { done(FindNext); });
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmFind::~TFrmFind() = default;

TFrmFind::Choice TFrmFind::Ask(const QString& columnTitle)
{
    ui_->EdtColumn->setText(columnTitle);
    // The field keeps its previous text, selected so that typing replaces it.
    ui_->EdtValue->selectAll();
    ui_->EdtValue->setFocus();
    const int result = exec();
    return result == FindFirst || result == FindNext ? Choice(result) : Cancel;
}

QString TFrmFind::value() const
{
    return ui_->EdtValue->text();
}

bool TFrmFind::beginning() const
{
    return ui_->ChBBeginning->isChecked();
}

void TFrmFind::showEvent(QShowEvent* event)
{
    // Translated on activation, once per language.
    if (translate_ && translatedLanguage_ != LiftGlobal::CurrentLanguageId) {
        translate_(this);
        translatedLanguage_ = LiftGlobal::CurrentLanguageId;
    }
    QDialog::showEvent(event);
}
