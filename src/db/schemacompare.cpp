#include "db/schemacompare.h"

#include "model/attributes.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {
QString folded(const QString &name)
{
    return name.toLower();
}

QSet<QString> foldedSet(const QStringList &names)
{
    QSet<QString> set;
    for (const QString &name : names)
        set.insert(folded(name));
    return set;
}

QString listed(const QStringList &names)
{
    return QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

int columnIndex(const CatalogTable &table, const QString &name)
{
    const QString key = folded(name);
    for (int i = 0; i < table.columns.size(); ++i) {
        if (folded(table.columns.at(i).name) == key)
            return i;
    }
    return -1;
}

// The comparison of one catalog with another, table by table.
class Comparer
{
public:
    explicit Comparer(SchemaComparison &result) : m_result(result) {}

    void run()
    {
        indexTables();
        const QVector<CatalogTable> &databaseTables = m_result.database.tables;
        QSet<int> matchedSheet;
        for (int d = 0; d < databaseTables.size(); ++d) {
            const int s = m_sheetOfDatabase.value(d, -1);
            if (s < 0) {
                wholeTable(DifferenceKind::TableRemoved, d, -1);
                continue;
            }
            matchedSheet.insert(s);
            compareTables(d, s);
        }
        for (int s = 0; s < m_result.sheet.tables.size(); ++s) {
            if (!matchedSheet.contains(s))
                wholeTable(DifferenceKind::TableAdded, -1, s);
        }
    }

private:
    void indexTables()
    {
        QHash<QString, int> databaseByName;
        for (int d = 0; d < m_result.database.tables.size(); ++d)
            databaseByName.insert(folded(qualifiedTableName(m_result.database.tables.at(d))), d);
        QHash<QString, QString> renamedFrom; // sheet name -> database name
        for (const auto &pair : qAsConst(m_result.renames.tables))
            renamedFrom.insert(folded(pair.second), folded(pair.first));
        QSet<QString> renamedAway;
        for (const auto &pair : qAsConst(m_result.renames.tables))
            renamedAway.insert(folded(pair.first));
        const QVector<CatalogTable> &sheetTables = m_result.sheet.tables;
        for (int s = 0; s < sheetTables.size(); ++s) {
            const QString name = folded(qualifiedTableName(sheetTables.at(s)));
            QString databaseName = renamedFrom.value(name);
            if (databaseName.isEmpty() && !renamedAway.contains(name))
                databaseName = name;
            const int d = databaseByName.value(databaseName, -1);
            // Two entities of one name: the first stands for the table.
            if (d >= 0 && !m_sheetOfDatabase.contains(d))
                m_sheetOfDatabase.insert(d, s);
        }
    }

    SchemaDifference &add(DifferenceKind kind, int d, int s, const QString &name,
                          const QString &databaseValue, const QString &sheetValue)
    {
        SchemaDifference difference;
        difference.kind = kind;
        difference.databaseTable = d;
        difference.sheetTable = s;
        difference.name = name;
        difference.databaseValue = databaseValue;
        difference.sheetValue = sheetValue;
        m_result.differences.append(difference);
        return m_result.differences.last();
    }

    void wholeTable(DifferenceKind kind, int d, int s)
    {
        const CatalogTable &table =
            d >= 0 ? m_result.database.tables.at(d) : m_result.sheet.tables.at(s);
        const QString name = qualifiedTableName(table);
        SchemaDifference &difference =
            add(kind, d, s, name, d >= 0 ? name : QString(), s >= 0 ? name : QString());
        // A foreign key of a kept table to this one is a difference of that
        // table (compareForeignKeys).
        difference.losesData = kind == DifferenceKind::TableRemoved;
    }

    int databaseIndexOfId(int id)
    {
        if (m_databaseIndexOfId.isEmpty()) {
            for (int d = 0; d < m_result.database.tables.size(); ++d)
                m_databaseIndexOfId.insert(m_result.database.tables.at(d).id, d);
        }
        return m_databaseIndexOfId.value(id, -1);
    }

    int sheetIndexOfId(int id)
    {
        if (m_sheetIndexOfId.isEmpty()) {
            for (int s = 0; s < m_result.sheet.tables.size(); ++s)
                m_sheetIndexOfId.insert(m_result.sheet.tables.at(s).id, s);
        }
        return m_sheetIndexOfId.value(id, -1);
    }

    void compareTables(int d, int s)
    {
        const CatalogTable &database = m_result.database.tables.at(d);
        const CatalogTable &sheet = m_result.sheet.tables.at(s);
        const QString databaseName = qualifiedTableName(database);
        const QString sheetName = qualifiedTableName(sheet);
        if (databaseName != sheetName && folded(databaseName) == folded(sheetName))
            ; // letter case alone: the server sees one name
        else if (databaseName != sheetName)
            add(DifferenceKind::TableRenamed, d, s, sheetName, databaseName, sheetName);
        const QHash<QString, QString> columnRenames = columnRenamesOf(sheetName);
        compareColumns(d, s, columnRenames);
        comparePrimaryKeys(d, s, columnRenames);
        compareUniqueKeys(d, s, columnRenames);
        compareTableProperties(d, s);
        compareForeignKeys(d, s, columnRenames);
    }

    // Database column name (folded) -> sheet column name.
    QHash<QString, QString> columnRenamesOf(const QString &sheetTable) const
    {
        QHash<QString, QString> renames;
        for (const SchemaRenames::Column &column : m_result.renames.columns) {
            if (folded(column.sheetTable) == folded(sheetTable))
                renames.insert(folded(column.databaseName), column.sheetName);
        }
        return renames;
    }

    // A database column's name as the sheet has it once renamed.
    static QString onSheet(const QString &column, const QHash<QString, QString> &renames)
    {
        return renames.value(folded(column), column);
    }

    static QStringList onSheet(const QStringList &columns, const QHash<QString, QString> &renames)
    {
        QStringList names;
        for (const QString &column : columns)
            names.append(onSheet(column, renames));
        return names;
    }

    void compareColumns(int d, int s, const QHash<QString, QString> &renames)
    {
        const CatalogTable &database = m_result.database.tables.at(d);
        const CatalogTable &sheet = m_result.sheet.tables.at(s);
        QSet<int> matched;
        for (int c = 0; c < database.columns.size(); ++c) {
            const CatalogColumn &column = database.columns.at(c);
            const QString sheetName = onSheet(column.name, renames);
            const int onSheetAt = columnIndex(sheet, sheetName);
            if (onSheetAt < 0 ||
                (sheetName == column.name && isRenameTarget(renames, column.name))) {
                SchemaDifference &difference = add(DifferenceKind::ColumnRemoved, d, s, column.name,
                                                   declaredType(column), QString());
                difference.databaseItem = c;
                difference.losesData = true;
                continue;
            }
            matched.insert(onSheetAt);
            const CatalogColumn &other = sheet.columns.at(onSheetAt);
            if (sheetName != column.name) {
                SchemaDifference &difference =
                    add(DifferenceKind::ColumnRenamed, d, s, other.name, column.name, other.name);
                difference.databaseItem = c;
                difference.sheetItem = onSheetAt;
            }
            compareProperties(d, s, c, onSheetAt);
            const QString from = declaredType(column);
            const QString to = declaredType(other);
            // A computed column takes its type from its expression.
            if (folded(from) != folded(to) && !column.properties.isComputed() &&
                !other.properties.isComputed()) {
                SchemaDifference &difference =
                    add(DifferenceKind::ColumnChanged, d, s, other.name, from, to);
                difference.databaseItem = c;
                difference.sheetItem = onSheetAt;
                difference.losesData = narrows(from, to);
            }
        }
        for (int c = 0; c < sheet.columns.size(); ++c) {
            if (matched.contains(c))
                continue;
            const CatalogColumn &column = sheet.columns.at(c);
            SchemaDifference &difference = add(DifferenceKind::ColumnAdded, d, s, column.name,
                                               QString(), declaredType(column));
            difference.sheetItem = c;
        }
    }

    void compareProperties(int d, int s, int databaseColumn, int sheetColumn)
    {
        const CatalogTable &database = m_result.database.tables.at(d);
        const CatalogTable &sheet = m_result.sheet.tables.at(s);
        const CatalogColumn &from = database.columns.at(databaseColumn);
        const CatalogColumn &to = sheet.columns.at(sheetColumn);
        const ColumnProperties &a = from.properties;
        const ColumnProperties &b = to.properties;
        const auto differs = [&](ColumnProperty property, const QString &label,
                                 const QString &databaseValue, const QString &sheetValue,
                                 bool losesData) {
            SchemaDifference &difference =
                add(DifferenceKind::ColumnPropertyChanged, d, s,
                    to.name + QStringLiteral(": ") + label, databaseValue, sheetValue);
            difference.property = property;
            difference.databaseItem = databaseColumn;
            difference.sheetItem = sheetColumn;
            difference.losesData = losesData;
        };
        const bool computed = a.isComputed() || b.isComputed();
        if (comparableExpression(a.computed) != comparableExpression(b.computed) ||
            (computed && a.persisted != b.persisted))
            differs(ColumnProperty::Computed, QStringLiteral("AS"), computedText(a),
                    computedText(b), false);
        const bool nullRefused = refusesNull(database, from);
        // A column the sheet makes a key refuses NULL with its key (comparePrimaryKeys).
        const bool sheetKey = refusesNull(sheet, to) && !b.notNull;
        // NULLs the column holds would have to go.
        if (!sheetKey && nullRefused != b.notNull && (!computed || a.persisted || b.persisted))
            differs(ColumnProperty::NotNull, QStringLiteral("NOT NULL"), nullText(nullRefused),
                    nullText(!nullRefused), !nullRefused);
        if (a.identity != b.identity ||
            (a.identity && (a.identitySeed != b.identitySeed || a.identityStep != b.identityStep)))
            differs(ColumnProperty::Identity, QStringLiteral("IDENTITY"), identityText(a),
                    identityText(b), false);
        if (comparableExpression(a.defaultValue) != comparableExpression(b.defaultValue))
            differs(ColumnProperty::Default, QStringLiteral("DEFAULT"), a.defaultValue,
                    b.defaultValue, false);
        // A CHECK added to a table is the table's, whatever column it names:
        // the column's own and the table's count as one pool.
        if (comparableExpression(a.check) != comparableExpression(b.check) &&
            !(checksOf(sheet).contains(comparableExpression(a.check)) &&
              checksOf(database).contains(comparableExpression(b.check))))
            differs(ColumnProperty::Check, QStringLiteral("CHECK"), a.check, b.check, false);
        if (a.description != b.description)
            differs(ColumnProperty::Description,
                    QCoreApplication::translate("SchemaCompare", "описание"), a.description,
                    b.description, false);
    }

    // Every CHECK of the table and of its columns, comparable; "" counts as
    // the one a column without CHECK has.
    static QSet<QString> checksOf(const CatalogTable &table)
    {
        QSet<QString> checks{QString()};
        for (const QString &check : table.checks)
            checks.insert(comparableExpression(check));
        for (const CatalogColumn &column : table.columns)
            checks.insert(comparableExpression(column.properties.check));
        return checks;
    }

    static QString nullText(bool refused)
    {
        return refused ? QStringLiteral("NOT NULL") : QStringLiteral("NULL");
    }

    static QString identityText(const ColumnProperties &properties)
    {
        if (!properties.identity)
            return QString();
        return QStringLiteral("IDENTITY(%1,%2)")
            .arg(properties.identitySeed)
            .arg(properties.identityStep);
    }

    static QString computedText(const ColumnProperties &properties)
    {
        if (!properties.isComputed())
            return QString();
        return properties.computed +
               (properties.persisted ? QStringLiteral(" PERSISTED") : QString());
    }

    void compareTableProperties(int d, int s)
    {
        const CatalogTable &database = m_result.database.tables.at(d);
        const CatalogTable &sheet = m_result.sheet.tables.at(s);
        if (database.description != sheet.description)
            add(DifferenceKind::TablePropertyChanged, d, s,
                QCoreApplication::translate("SchemaCompare", "описание"), database.description,
                sheet.description);
        const QSet<QString> sheetChecks = checksOf(sheet);
        const QSet<QString> databaseChecks = checksOf(database);
        for (int k = 0; k < database.checks.size(); ++k) {
            if (sheetChecks.contains(comparableExpression(database.checks.at(k))))
                continue;
            SchemaDifference &difference =
                add(DifferenceKind::CheckRemoved, d, s, QStringLiteral("CHECK"),
                    database.checks.at(k), QString());
            difference.databaseItem = k;
        }
        for (int k = 0; k < sheet.checks.size(); ++k) {
            if (databaseChecks.contains(comparableExpression(sheet.checks.at(k))))
                continue;
            SchemaDifference &difference =
                add(DifferenceKind::CheckAdded, d, s, QStringLiteral("CHECK"), QString(),
                    sheet.checks.at(k));
            difference.sheetItem = k;
        }
    }

    // A sheet column that another database column is renamed to is not the
    // database column of the same name any more.
    static bool isRenameTarget(const QHash<QString, QString> &renames, const QString &name)
    {
        for (auto it = renames.cbegin(); it != renames.cend(); ++it) {
            if (folded(it.value()) == folded(name) && it.key() != folded(name))
                return true;
        }
        return false;
    }

    void comparePrimaryKeys(int d, int s, const QHash<QString, QString> &renames)
    {
        const CatalogTable &database = m_result.database.tables.at(d);
        const CatalogTable &sheet = m_result.sheet.tables.at(s);
        const QStringList databaseKey = onSheet(database.primaryKey, renames);
        if (foldedSet(databaseKey) == foldedSet(sheet.primaryKey))
            return;
        add(DifferenceKind::PrimaryKeyChanged, d, s, QStringLiteral("PRIMARY KEY"),
            database.primaryKey.isEmpty() ? QString() : listed(database.primaryKey),
            sheet.primaryKey.isEmpty() ? QString() : listed(sheet.primaryKey));
    }

    // Unique keys on the key's own columns add nothing to it.
    void compareUniqueKeys(int d, int s, const QHash<QString, QString> &renames)
    {
        const CatalogTable &database = m_result.database.tables.at(d);
        const CatalogTable &sheet = m_result.sheet.tables.at(s);
        QVector<QSet<QString>> databaseKeys;
        for (const QStringList &key : database.uniqueKeys)
            databaseKeys.append(foldedSet(onSheet(key, renames)));
        QVector<QSet<QString>> sheetKeys;
        for (const QStringList &key : sheet.uniqueKeys)
            sheetKeys.append(foldedSet(key));
        for (int u = 0; u < databaseKeys.size(); ++u) {
            if (sheetKeys.contains(databaseKeys.at(u)) ||
                databaseKeys.at(u) == foldedSet(sheet.primaryKey))
                continue;
            SchemaDifference &difference =
                add(DifferenceKind::UniqueKeyRemoved, d, s,
                    QStringLiteral("UNIQUE ") + listed(database.uniqueKeys.at(u)),
                    listed(database.uniqueKeys.at(u)), QString());
            difference.databaseItem = u;
        }
        for (int u = 0; u < sheetKeys.size(); ++u) {
            if (databaseKeys.contains(sheetKeys.at(u)) ||
                foldedSet(onSheet(database.primaryKey, renames)) == sheetKeys.at(u))
                continue;
            SchemaDifference &difference =
                add(DifferenceKind::UniqueKeyAdded, d, s,
                    QStringLiteral("UNIQUE ") + listed(sheet.uniqueKeys.at(u)), QString(),
                    listed(sheet.uniqueKeys.at(u)));
            difference.sheetItem = u;
        }
    }

    // A foreign key as both sides can match it: its columns (sheet names) and
    // the sheet index of the table it references (-1 when the sheet lacks it,
    // or, for the sheet's own, -2 - the database index is never used).
    struct KeyIdentity
    {
        QSet<QString> columns;
        int referenced;
        bool operator==(const KeyIdentity &other) const
        {
            return referenced == other.referenced && columns == other.columns;
        }
    };

    void compareForeignKeys(int d, int s, const QHash<QString, QString> &renames)
    {
        const int databaseId = m_result.database.tables.at(d).id;
        const int sheetId = m_result.sheet.tables.at(s).id;
        const QVector<CatalogForeignKey> &databaseKeys = m_result.database.foreignKeys;
        const QVector<CatalogForeignKey> &sheetKeys = m_result.sheet.foreignKeys;
        QVector<int> sheetOwn;
        QVector<KeyIdentity> sheetIdentities;
        for (int k = 0; k < sheetKeys.size(); ++k) {
            if (sheetKeys.at(k).parentId != sheetId)
                continue;
            sheetOwn.append(k);
            sheetIdentities.append(
                {foldedSet(sheetKeys.at(k).columns), sheetIndexOfId(sheetKeys.at(k).referencedId)});
        }
        QSet<int> matched;
        for (int k = 0; k < databaseKeys.size(); ++k) {
            const CatalogForeignKey &key = databaseKeys.at(k);
            if (key.parentId != databaseId)
                continue;
            const int referenced = databaseIndexOfId(key.referencedId);
            const KeyIdentity identity{foldedSet(onSheet(key.columns, renames)),
                                       m_sheetOfDatabase.value(referenced, -1)};
            const int at = identity.referenced < 0 ? -1 : sheetIdentities.indexOf(identity);
            if (at >= 0 && !matched.contains(at)) {
                matched.insert(at);
                continue;
            }
            const CatalogTable *target =
                referenced >= 0 ? &m_result.database.tables.at(referenced) : nullptr;
            SchemaDifference &difference = add(DifferenceKind::ForeignKeyRemoved, d, s, key.name,
                                               foreignKeyText(key, target), QString());
            difference.databaseItem = k;
        }
        for (int i = 0; i < sheetOwn.size(); ++i) {
            if (matched.contains(i))
                continue;
            const CatalogForeignKey &key = sheetKeys.at(sheetOwn.at(i));
            const int referenced = sheetIndexOfId(key.referencedId);
            const CatalogTable *target =
                referenced >= 0 ? &m_result.sheet.tables.at(referenced) : nullptr;
            SchemaDifference &difference = add(DifferenceKind::ForeignKeyAdded, d, s, key.name,
                                               QString(), foreignKeyText(key, target));
            difference.sheetItem = sheetOwn.at(i);
        }
    }

    static QString foreignKeyText(const CatalogForeignKey &key, const CatalogTable *target)
    {
        return listed(key.columns) + QStringLiteral(" → ") +
               (target ? qualifiedTableName(*target) : QStringLiteral("?")) + QLatin1Char(' ') +
               listed(key.referencedColumns);
    }

    SchemaComparison &m_result;
    QHash<int, int> m_sheetOfDatabase;
    QHash<int, int> m_databaseIndexOfId;
    QHash<int, int> m_sheetIndexOfId;
};

struct ParsedType
{
    QString base;
    int length = 0; // characters or bytes, -1 for max; precision for decimals
    int scale = 0;
    bool sized = false;
};

ParsedType parsedType(const QString &type)
{
    static const QRegularExpression form(
        QStringLiteral(
            "^\\s*([A-Za-z0-9_ ]+?)\\s*(?:\\(\\s*(max|\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(type);
    ParsedType parsed;
    if (!match.hasMatch()) {
        parsed.base = folded(type);
        return parsed;
    }
    parsed.base = folded(match.captured(1));
    parsed.sized = !match.captured(2).isEmpty();
    parsed.length =
        folded(match.captured(2)) == QLatin1String("max") ? -1 : match.captured(2).toInt();
    parsed.scale = match.captured(3).toInt();
    return parsed;
}

bool holdsLength(int from, int to)
{
    return to == -1 || (from != -1 && to >= from);
}

// Kinds in which a wider member takes every value of a narrower one, widest last.
int rankIn(const QStringList &family, const QString &base)
{
    return family.indexOf(base);
}
} // namespace

Change SchemaDifference::change() const
{
    switch (kind) {
    case DifferenceKind::TableAdded:
    case DifferenceKind::ColumnAdded:
    case DifferenceKind::UniqueKeyAdded:
    case DifferenceKind::ForeignKeyAdded:
        return Change::Added;
    case DifferenceKind::TableRemoved:
    case DifferenceKind::ColumnRemoved:
    case DifferenceKind::UniqueKeyRemoved:
    case DifferenceKind::ForeignKeyRemoved:
        return Change::Removed;
    default:
        return Change::Changed;
    }
}

bool SchemaDifference::isWholeTable() const
{
    return kind == DifferenceKind::TableAdded || kind == DifferenceKind::TableRemoved;
}

QString SchemaComparison::tableOf(const SchemaDifference &difference) const
{
    const CatalogTable *table = sheetTable(difference);
    if (!table)
        table = databaseTable(difference);
    return table ? qualifiedTableName(*table) : QString();
}

const CatalogTable *SchemaComparison::databaseTable(const SchemaDifference &difference) const
{
    return difference.databaseTable >= 0 ? &database.tables.at(difference.databaseTable) : nullptr;
}

const CatalogTable *SchemaComparison::sheetTable(const SchemaDifference &difference) const
{
    return difference.sheetTable >= 0 ? &sheet.tables.at(difference.sheetTable) : nullptr;
}

SchemaComparison compareSchemas(const Catalog &database, const Catalog &sheet,
                                const SchemaRenames &renames)
{
    SchemaComparison result;
    result.database = database;
    result.sheet = sheet;
    result.renames = renames;
    Comparer(result).run();
    return result;
}

void weighNotNull(
    SchemaComparison &comparison,
    const std::function<bool(const CatalogTable &, const CatalogColumn &)> &holdsNulls)
{
    for (SchemaDifference &difference : comparison.differences) {
        if (difference.property != ColumnProperty::NotNull || !difference.losesData)
            continue;
        const CatalogTable &table = comparison.database.tables.at(difference.databaseTable);
        difference.losesData = holdsNulls(table, table.columns.at(difference.databaseItem));
    }
}

QString qualifiedTableName(const CatalogTable &table)
{
    return table.schema + QLatin1Char('.') + table.name;
}

QString declaredType(const CatalogColumn &column)
{
    return column.length.isEmpty() ? column.type : sizedType(column.type, column.length);
}

QString comparableExpression(const QString &expression)
{
    QString text;
    text.reserve(expression.size());
    QChar quote;
    for (const QChar c : expression) {
        // What a string literal holds counts as it is.
        if (!quote.isNull()) {
            text += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\''))
            quote = c;
        if (c.isSpace() || QStringLiteral("()[]").contains(c))
            continue;
        text += c.toLower();
    }
    return text;
}

bool refusesNull(const CatalogTable &table, const CatalogColumn &column)
{
    if (column.properties.notNull)
        return true;
    for (const QString &key : table.primaryKey) {
        if (folded(key) == folded(column.name))
            return true;
    }
    return false;
}

bool narrows(const QString &from, const QString &to)
{
    static const QStringList integers{QStringLiteral("tinyint"), QStringLiteral("smallint"),
                                      QStringLiteral("int"), QStringLiteral("bigint")};
    static const QStringList strings{QStringLiteral("char"), QStringLiteral("varchar"),
                                     QStringLiteral("nchar"), QStringLiteral("nvarchar")};
    static const QStringList binaries{QStringLiteral("binary"), QStringLiteral("varbinary")};
    static const QStringList decimals{QStringLiteral("decimal"), QStringLiteral("numeric")};
    const ParsedType a = parsedType(from);
    const ParsedType b = parsedType(to);
    if (a.base == b.base && a.length == b.length && a.scale == b.scale)
        return false;
    if (rankIn(integers, a.base) >= 0 && rankIn(integers, b.base) >= 0)
        return rankIn(integers, b.base) < rankIn(integers, a.base);
    if (rankIn(strings, a.base) >= 0 && rankIn(strings, b.base) >= 0) {
        // Unicode takes every character; a fixed length pads, which keeps the text.
        const bool unicodeKept = rankIn(strings, a.base) < 2 || rankIn(strings, b.base) >= 2;
        return !unicodeKept || !holdsLength(a.sized ? a.length : 1, b.sized ? b.length : 1);
    }
    if (rankIn(binaries, a.base) >= 0 && rankIn(binaries, b.base) >= 0)
        return !holdsLength(a.sized ? a.length : 1, b.sized ? b.length : 1);
    if (rankIn(decimals, a.base) >= 0 && rankIn(decimals, b.base) >= 0)
        return b.scale < a.scale || b.length - b.scale < a.length - a.scale;
    return true;
}
