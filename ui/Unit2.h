#pragma once

// Unit2: the search window. It collects up to five criteria and asks for a search with them
// (SearchRequested); whoever runs the search hides it when the search ended normally. It knows
// no other window: start-up connects it to the main window.

#include "catalogue/search.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm2 : public QWidget
{
    Q_OBJECT

public:
    // Built hidden, with its own font until the main window gives it its font.
    TForm2();
    ~TForm2() override;

    // Edit field k takes input exactly while check box k is checked.
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void Button1Click(); // Search
    void Button2Click(); // Cancel

signals:
    // "Искать" was pressed (or Return in a field): a search of the current data file with
    // these criteria, each criterion's text in Windows-1251. The window stays shown.
    void SearchRequested(const catalogue::Criteria& criteria);
    // The window was hidden by the program ("Искать", "Отмена", Escape, the close button),
    // not minimised.
    void Hidden();

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitTextsToFont();

    QLabel* Label1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
