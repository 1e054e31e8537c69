// The grid's model checked by Qt's own model tester while the commands change the table.

#include "test_support.h"

#include "ui/CatalogueModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace testing_ui;
using namespace Qt::StringLiterals;

class ModelTest : public QObject
{
    Q_OBJECT

private slots:
    void modelKeepsQtsRulesThroughEveryCommand();
};

void ModelTest::modelKeepsQtsRulesThroughEveryCommand()
{
    Program program;
    QAbstractItemModelTester tester(&program.Form1().CatalogueModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString path = program.PathOf(u"a.dat"_s);
    WriteDataFile(path, {Row(u"б"_s, u"x"_s, u"y"_s, u"2"_s, u"1"_s),
                         Row(u"а"_s, u"x"_s, u"y"_s, u"1"_s, u"2"_s)});
    program.ChooseFiles({path, path});
    Click(program.Form1(), "Button4");
    program.Answer({{}, {}, {}, {}, {}, u"новое"_s});
    Click(program.Form1(), "Button1");
    Choose(program.Form1(), "N8");
    Choose(program.Form1(), "N11");
    Choose(program.Form1(), "N12");
    Click(program.Form1(), "Button5");
    Click(program.Form2(), "Button1");
    Choose(program.Form1(), "N12");
    Choose(program.Form1(), "N12");
    Choose(program.Form1(), "N12");
    QCOMPARE(program.Form1().CatalogueModel().rowCount(), 0);
    QVERIFY(program.ErrorBoxes().empty());
}

QTEST_MAIN(ModelTest)
#include "model_test.moc"
