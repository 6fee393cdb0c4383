#include "db/comparedialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int DifferenceRole = Qt::UserRole;
const QColor DataLossColour(Qt::red);

void paintRed(QTreeWidgetItem *item)
{
    for (int column = 0; column < item->columnCount(); ++column)
        item->setForeground(column, DataLossColour);
}
} // namespace

QString changeText(Change change)
{
    switch (change) {
    case Change::Added:
        return QCoreApplication::translate("CompareDialog", "добавлено");
    case Change::Removed:
        return QCoreApplication::translate("CompareDialog", "удалено");
    case Change::Changed:
        break;
    }
    return QCoreApplication::translate("CompareDialog", "изменено");
}

CompareDialog::CompareDialog(const SchemaComparison &comparison, QWidget *parent)
    : QDialog(parent), m_comparison(comparison)
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(QCoreApplication::translate("CompareDialog", "Сравнение с базой данных"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 500);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget_Differences"));
    m_tree->setColumnCount(4);
    m_tree->setHeaderLabels({QCoreApplication::translate("CompareDialog", "Объект"),
                             QCoreApplication::translate("CompareDialog", "Различие"),
                             QCoreApplication::translate("CompareDialog", "В базе данных"),
                             QCoreApplication::translate("CompareDialog", "На листе")});
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("label_CompareSummary"));
    m_renameButton = new QPushButton(
        QCoreApplication::translate("CompareDialog", "Отметить как переименование"), this);
    m_renameButton->setObjectName(QStringLiteral("pushButton_CompareRename"));
    m_scriptButton = new QPushButton(
        QCoreApplication::translate("CompareDialog", "Создать скрипт изменений"), this);
    m_scriptButton->setObjectName(QStringLiteral("pushButton_CompareScript"));
    auto *close = new QPushButton(QCoreApplication::translate("CompareDialog", "Закрыть"), this);
    close->setObjectName(QStringLiteral("pushButton_CompareClose"));

    auto *buttons = new QHBoxLayout();
    buttons->addWidget(m_summary);
    buttons->addStretch();
    buttons->addWidget(m_renameButton);
    buttons->addWidget(m_scriptButton);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);

    connect(m_tree, &QTreeWidget::itemChanged, this, &CompareDialog::updateButtons);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CompareDialog::updateButtons);
    connect(m_scriptButton, &QPushButton::clicked, this, &CompareDialog::scriptRequested);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_renameButton, &QPushButton::clicked, this, [this] {
        const QVector<int> selected = selectedDifferences();
        if (selected.size() != 2)
            return;
        if (!markRenamed(selected.at(0), selected.at(1)))
            markRenamed(selected.at(1), selected.at(0));
    });
    fill();
}

QVector<bool> CompareDialog::chosen() const
{
    QVector<bool> checked(m_items.size(), false);
    for (int i = 0; i < m_items.size(); ++i)
        checked[i] = m_items.at(i)->checkState(0) == Qt::Checked;
    return checked;
}

QTreeWidgetItem *CompareDialog::itemOf(int difference) const
{
    return m_items.value(difference);
}

bool CompareDialog::renamePair(int removed, int added) const
{
    const QVector<SchemaDifference> &differences = m_comparison.differences;
    if (removed < 0 || added < 0 || removed >= differences.size() || added >= differences.size())
        return false;
    const SchemaDifference &from = differences.at(removed);
    const SchemaDifference &to = differences.at(added);
    if (from.kind == DifferenceKind::TableRemoved && to.kind == DifferenceKind::TableAdded)
        return true;
    return from.kind == DifferenceKind::ColumnRemoved && to.kind == DifferenceKind::ColumnAdded &&
           from.databaseTable == to.databaseTable && from.sheetTable == to.sheetTable;
}

bool CompareDialog::markRenamed(int removed, int added)
{
    if (!renamePair(removed, added))
        return false;
    const SchemaDifference &from = m_comparison.differences.at(removed);
    const SchemaDifference &to = m_comparison.differences.at(added);
    SchemaRenames renames = m_comparison.renames;
    if (from.kind == DifferenceKind::TableRemoved)
        renames.tables.append({from.name, to.name});
    else
        renames.columns.append(
            {qualifiedTableName(*m_comparison.sheetTable(to)), from.name, to.name});
    m_comparison = compareSchemas(m_comparison.database, m_comparison.sheet, renames);
    fill();
    return true;
}

void CompareDialog::fill()
{
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
    m_items.clear();
    QHash<QString, QTreeWidgetItem *> tables;
    for (int i = 0; i < m_comparison.differences.size(); ++i)
        addDifferenceItem(i, tables);
    m_tree->expandAll();
    for (int column = 0; column < m_tree->columnCount(); ++column)
        m_tree->resizeColumnToContents(column);
    m_summary->setText(QCoreApplication::translate("CompareDialog", "Различий: %1")
                           .arg(m_comparison.differences.size()));
    updateButtons();
}

// A table that only holds differences shows no check box of its own.
QTreeWidgetItem *CompareDialog::tableItem(const QString &table,
                                          QHash<QString, QTreeWidgetItem *> &items)
{
    QTreeWidgetItem *&item = items[table.toLower()];
    if (!item) {
        item = new QTreeWidgetItem(m_tree, QStringList{table});
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    return item;
}

void CompareDialog::addDifferenceItem(int index, QHash<QString, QTreeWidgetItem *> &items)
{
    const SchemaDifference &difference = m_comparison.differences.at(index);
    const QString table = m_comparison.tableOf(difference);
    QTreeWidgetItem *item = nullptr;
    if (difference.isWholeTable() || difference.kind == DifferenceKind::TableRenamed) {
        item = tableItem(table, items);
        if (item->data(0, DifferenceRole).isValid()) // a second entity of one name
            item = new QTreeWidgetItem(m_tree, QStringList{table});
    } else {
        item = new QTreeWidgetItem(tableItem(table, items), QStringList{difference.name});
    }
    item->setText(1, changeText(difference.change()));
    item->setText(2, difference.databaseValue);
    item->setText(3, difference.sheetValue);
    item->setData(0, DifferenceRole, index);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, difference.losesData ? Qt::Unchecked : Qt::Checked);
    if (difference.losesData)
        paintRed(item);
    if (difference.isWholeTable())
        addWholeTableColumns(item, difference);
    m_items.append(item);
}

void CompareDialog::addWholeTableColumns(QTreeWidgetItem *item, const SchemaDifference &difference)
{
    const CatalogTable *database = m_comparison.databaseTable(difference);
    const CatalogTable *table = database ? database : m_comparison.sheetTable(difference);
    for (const CatalogColumn &column : table->columns) {
        auto *child = new QTreeWidgetItem(item, QStringList{column.name});
        child->setText(database ? 2 : 3, declaredType(column));
        child->setFlags(child->flags() & ~Qt::ItemIsUserCheckable);
        if (difference.losesData)
            paintRed(child);
    }
}

QVector<int> CompareDialog::selectedDifferences() const
{
    QVector<int> selected;
    for (const QTreeWidgetItem *item : m_tree->selectedItems()) {
        const QVariant index = item->data(0, DifferenceRole);
        if (index.isValid())
            selected.append(index.toInt());
    }
    return selected;
}

void CompareDialog::updateButtons()
{
    const QVector<bool> checked = chosen();
    m_scriptButton->setEnabled(checked.contains(true));
    const QVector<int> selected = selectedDifferences();
    m_renameButton->setEnabled(
        selected.size() == 2 &&
        (renamePair(selected.at(0), selected.at(1)) || renamePair(selected.at(1), selected.at(0))));
}
