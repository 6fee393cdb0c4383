#pragma once

#include "db/schemacompare.h"

#include <QDialog>
#include <QHash>
#include <QVector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Сравнить с базой данных...": the differences between the sheet and a
// database, table by table, each with a check box saying whether the change
// script is to carry it. Changes that may lose data start unchecked and show
// in red. A removed and an added table (or column of one table) selected
// together can be marked as one renamed, and the comparison is made again.
class CompareDialog : public QDialog
{
    Q_OBJECT
public:
    CompareDialog(const SchemaComparison &comparison, QWidget *parent = nullptr);

    const SchemaComparison &comparison() const { return m_comparison; }
    // Per difference, whether it is checked.
    QVector<bool> chosen() const;
    // The item of a difference (its index in comparison().differences).
    QTreeWidgetItem *itemOf(int difference) const;
    // Marks the removed and the added object of two differences as one
    // renamed, as the rename button does for the two selected; false when
    // they are no such pair.
    bool markRenamed(int removed, int added);

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *scriptButton() const { return m_scriptButton; }
    QPushButton *renameButton() const { return m_renameButton; }

signals:
    // "Создать скрипт изменений" was pressed.
    void scriptRequested();

private:
    void fill();
    QTreeWidgetItem *tableItem(const QString &table, QHash<QString, QTreeWidgetItem *> &items);
    void addDifferenceItem(int index, QHash<QString, QTreeWidgetItem *> &items);
    void addWholeTableColumns(QTreeWidgetItem *item, const SchemaDifference &difference);
    void updateButtons();
    QVector<int> selectedDifferences() const;
    bool renamePair(int removed, int added) const;

    SchemaComparison m_comparison;
    QVector<QTreeWidgetItem *> m_items;
    QTreeWidget *m_tree;
    QLabel *m_summary;
    QPushButton *m_scriptButton;
    QPushButton *m_renameButton;
};

// What column 1 of the tree says of a change.
QString changeText(Change change);
