#include "ui/StatusLine.h"

#include "document/CatalogueDocument.h"
#include "ui/StockValue.h"
#include "ui/dialogs/ErrorBox.h"
#include "ui/platform/CutLabel.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>

#include <string_view>

namespace {

// "(без 1 строки)", "(без 21 строки)", but "(без 2 строк)", "(без 11 строк)".
QString LeftOutText(std::int64_t rows)
{
    const bool one = rows % 10 == 1 && rows % 100 != 11;
    return QStringLiteral("(без %1 %2)")
        .arg(TStatusLine::Grouped(QString::number(rows)),
             one ? QStringLiteral("строки") : QStringLiteral("строк"));
}

} // namespace

TStatusLine::TStatusLine(TCatalogueDocument& document, QWidget* parent)
    : QStatusBar(parent), document_(document)
{
    setObjectName(QStringLiteral("StatusBar1"));
    // The window is not resized by the user: no grip.
    setSizeGripEnabled(false);
    // The texts stand in from the window's edges as far as the grid does (the bar's own
    // layout adds 2 pixels at the left), rather than run up to them.
    setContentsMargins(6, 0, 8, 0);
    message_ = AddLabel("StatusMessage", false);
    noCopy_ = AddLabel("StatusNoCopy", true);
    modified_ = AddLabel("StatusModified", true);
    records_ = AddLabel("StatusRecords", true);
    value_ = AddLabel("StatusValue", true);
    modified_->setText(QStringLiteral("Изменён"));
    modified_->setVisible(document.Modified());

    stock_ = new TStockValue(document.Table(), document.Model(), this);
    connect(stock_, &TStockValue::changed, this, &TStatusLine::ShowTable);
    // The value drops before a row goes; the count once it has gone.
    connect(&document.Model(), &QAbstractItemModel::rowsRemoved, this, &TStatusLine::ShowTable);
    connect(&document, &TCatalogueDocument::modificationChanged, modified_, &QWidget::setVisible);
    noCopy_->setText(QStringLiteral("Копия не ведётся"));
    noCopy_->setVisible(false);
    connect(&document, &TCatalogueDocument::modificationChanged, this, &TStatusLine::ShowCopyState);
    connect(
        &document, &TCatalogueDocument::recoveryFolderShared, this, [this](const QString& folder) {
            ShowCopyNotKept(QStringLiteral("Папка %1 доступна другим пользователям").arg(folder));
        });
    connect(&document, &TCatalogueDocument::recoveryCopyFailed, this,
            [this](const QByteArray& message) {
                ShowCopyNotKept(platform::ErrorBoxText(std::string_view(
                    message.constData(), static_cast<std::size_t>(message.size()))));
            });
    connect(&document, &TCatalogueDocument::recoveryCopyKept, this,
            [this] { ShowCopyNotKept(QString()); });
    // Any change of the table, an undo or a redo too, ends what the message said.
    const auto clear = [this] { message_->clear(); };
    const TCatalogueModel* model = &document.Model();
    connect(model, &QAbstractItemModel::modelReset, message_, clear);
    connect(model, &QAbstractItemModel::rowsInserted, message_, clear);
    connect(model, &QAbstractItemModel::rowsRemoved, message_, clear);
    connect(model, &QAbstractItemModel::dataChanged, message_, clear);
    ShowTable();
}

QLabel* TStatusLine::AddLabel(const char* name, bool permanent)
{
    // The texts are cut with "…" to the window's width rather than widen it: the message
    // first, which takes only the room the others leave.
    auto* label = new platform::CutLabel(
        permanent ? platform::CutLabel::Room::Whole : platform::CutLabel::Room::Rest, this);
    label->setObjectName(QLatin1String(name));
    if (permanent) {
        // The bar sets its fields 6 pixels apart, which runs "Изменён Записей: 4" together.
        label->setContentsMargins(8, 0, 0, 0);
        addPermanentWidget(label);
    } else {
        addWidget(label, 1);
    }
    return label;
}

void TStatusLine::ShowSearch(std::optional<int> found, const QString& file)
{
    if (found) {
        message_->setText(SearchText(*found, file));
    }
}

void TStatusLine::ShowCopyNotKept(const QString& why)
{
    noCopy_->setToolTip(why);
    ShowCopyState();
}

void TStatusLine::ShowCopyState()
{
    noCopy_->setVisible(!noCopy_->toolTip().isEmpty() && document_.Modified());
}

void TStatusLine::ShowTable()
{
    records_->setText(RecordsText(document_.Table().RowCount() - 1));
    value_->setText(StockText(stock_->Value()));
}

QString TStatusLine::RecordsText(int dataRows)
{
    return QStringLiteral("Записей: ") + Grouped(QString::number(dataRows));
}

QString TStatusLine::StockText(const catalogue::StockValue& value)
{
    QString text = QStringLiteral("Стоимость: ") +
                   Grouped(QString::fromStdString(catalogue::StockSumText(value.sum)));
    if (value.leftOut > 0) {
        text += u' ' + LeftOutText(value.leftOut);
    }
    return text;
}

QString TStatusLine::SearchText(int found, const QString& file)
{
    // The file without its folder, as the progress window's title names it.
    const QString name = QFileInfo(file).fileName();
    return found > 0 ? QStringLiteral("Найдено: %1 в %2").arg(Grouped(QString::number(found)), name)
                     : QStringLiteral("Ничего не найдено в %1").arg(name);
}

QString TStatusLine::Grouped(const QString& decimal)
{
    static const QString separator = QLocale(QLocale::Russian).groupSeparator();
    const qsizetype sign = decimal.startsWith(u'-') ? 1 : 0;
    QString grouped = decimal;
    for (qsizetype at = decimal.size() - 3; at > sign; at -= 3) {
        grouped.insert(at, separator);
    }
    return grouped;
}
