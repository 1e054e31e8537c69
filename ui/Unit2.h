#pragma once

// Unit2: the search window. It collects up to five criteria, searches the main window's
// current data file with them and writes the matches into the main window's table.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;

class TForm2 : public QWidget
{
    Q_OBJECT

public:
    // Built hidden, with its own font until the main window gives it its font.
    explicit TForm2(TForm1& form1);
    ~TForm2() override;

    // Edit field k takes input exactly while check box k is checked.
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void Button1Click(); // Search
    void Button2Click(); // Cancel
    void FormHide();

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitTextsToFont();

    TForm1& Form1;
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
