#pragma once

// The controls of one dialog template, made with their identifiers and their texts in the installed
// language, so a dialog names its template once:
//
//   const ui::DialogControls c(IDD);
//   setWindowTitle(c.Text(res::kCaption));
//   grid->addWidget(c.Label(IDC_HEIGHT, this), 0, 0);   // the label in front of edit IDC_HEIGHT
//   grid->addWidget(height_ = c.Edit(IDC_HEIGHT, this), 0, 1);
//   grid->addWidget(c.Button(IDC_APPLY, this), 0, 2);

#include "ui/controls.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace ui {

class DialogControls {
public:
    explicit DialogControls(int dialog) : dialog_(dialog) {}

    int Dialog() const { return dialog_; }
    // The text at control `control` of the template (its caption at 0).
    QString Text(int control) const { return DialogText(dialog_, control); }
    // Static text `n` of the template (res::kStaticTexts).
    QString StaticText(int n) const { return ui::StaticText(dialog_, n); }

    // A control with a text of its own (a push, check or radio button): its identifier and text.
    template <typename W> W* Make(int id, QWidget* parent) const {
        return SetControlId(new W(Text(id), parent), id);
    }
    QPushButton* Button(int id, QWidget* parent) const { return Make<QPushButton>(id, parent); }
    QCheckBox* Check(int id, QWidget* parent) const { return Make<QCheckBox>(id, parent); }
    QLineEdit* Edit(int id, QWidget* parent) const { return SetControlId(new QLineEdit(parent), id); }
    // The label in front of control `id`: the text the template keeps at that id; no identifier of its own.
    QLabel* Label(int id, QWidget* parent) const { return new QLabel(Text(id), parent); }

private:
    int dialog_;
};

} // namespace ui
