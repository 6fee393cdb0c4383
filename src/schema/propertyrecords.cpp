#include "schema/propertyrecords.h"

#include "model/columnslots.h"
#include "model/itemdata.h"

#include <QUrl>

namespace {
const QChar FieldSeparator = QLatin1Char('\t');
const QChar LineEnd = QLatin1Char('\n');
const QString Yes = QStringLiteral("1");

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString decoded(const QString &value)
{
    return QUrl::fromPercentEncoding(value.toLatin1());
}

class Fields
{
public:
    void add(const char *key, const QString &value)
    {
        if (!value.isEmpty())
            m_fields.append(QLatin1String(key) + QLatin1Char('=') + encoded(value));
    }
    void addFlag(const char *key, bool flag)
    {
        if (flag)
            add(key, Yes);
    }
    QString record(const QString &open, const QString &close) const
    {
        if (m_fields.isEmpty())
            return QString();
        return open + m_fields.join(FieldSeparator) + close + LineEnd;
    }

private:
    QStringList m_fields;
};

// The key and value of every field of a record of that kind, in file order.
bool recordFields(const QString &line, const QString &open, const QString &close,
                  QList<QPair<QString, QString>> *fields)
{
    const int start = line.indexOf(open);
    const int end = line.lastIndexOf(close);
    if (start < 0 || end < start + open.size())
        return false;
    const QString body = line.mid(start + open.size(), end - start - open.size());
    for (const QString &field : body.split(FieldSeparator, Qt::SkipEmptyParts)) {
        const int equals = field.indexOf(QLatin1Char('='));
        if (equals > 0)
            fields->append({field.left(equals), decoded(field.mid(equals + 1))});
    }
    return true;
}
} // namespace

QString tablePropertiesRecord(const QGraphicsItem *entity)
{
    if (!hasTableProperties(entity))
        return QString();
    const TableProperties properties = tableProperties(entity);
    Fields fields;
    fields.add("ds", properties.description);
    for (const QStringList &columns : properties.uniqueConstraints)
        fields.add("uq", columns.join(FieldSeparator));
    for (const QString &check : properties.checks)
        fields.add("ck", check);
    fields.addFlag("heap", properties.heap);
    return fields.record(PropertyTag::TableOpen, PropertyTag::TableClose);
}

QString columnPropertiesRecord(const QGraphicsItem *attribute)
{
    if (!hasColumnProperties(attribute))
        return QString();
    const ColumnProperties properties = columnProperties(attribute);
    const AliasType alias = aliasTypeOf(attribute);
    Fields fields;
    fields.addFlag("nn", properties.notNull);
    if (properties.identity)
        fields.add("id", QString::number(properties.identitySeed) + QLatin1Char(',') +
                             QString::number(properties.identityStep));
    fields.add("df", properties.defaultValue);
    fields.addFlag("uq", properties.unique);
    fields.add("ck", properties.check);
    fields.add("as", properties.computed);
    fields.addFlag("ps", properties.persisted);
    fields.add("ds", properties.description);
    fields.add("ab", alias.base);
    fields.addFlag("an", alias.notNull);
    return fields.record(PropertyTag::ColumnOpen, PropertyTag::ColumnClose);
}

bool readTablePropertiesRecord(const QString &line, QGraphicsItem *entity)
{
    QList<QPair<QString, QString>> fields;
    if (!recordFields(line, PropertyTag::TableOpen, PropertyTag::TableClose, &fields))
        return false;
    if (!entity)
        return true;
    TableProperties properties;
    for (const auto &field : qAsConst(fields)) {
        if (field.first == QLatin1String("ds"))
            properties.description = field.second;
        else if (field.first == QLatin1String("uq"))
            properties.uniqueConstraints.append(field.second.split(FieldSeparator));
        else if (field.first == QLatin1String("ck"))
            properties.checks.append(field.second);
        else if (field.first == QLatin1String("heap"))
            properties.heap = field.second == Yes;
    }
    setTableProperties(entity, properties);
    return true;
}

bool readColumnPropertiesRecord(const QString &line, QGraphicsItem *attribute)
{
    QList<QPair<QString, QString>> fields;
    if (!recordFields(line, PropertyTag::ColumnOpen, PropertyTag::ColumnClose, &fields))
        return false;
    if (!attribute)
        return true;
    ColumnProperties properties;
    AliasType alias;
    for (const auto &field : qAsConst(fields)) {
        const QString &key = field.first;
        const QString &value = field.second;
        if (key == QLatin1String("nn")) {
            properties.notNull = value == Yes;
        } else if (key == QLatin1String("id")) {
            properties.identity = true;
            properties.identitySeed = value.section(QLatin1Char(','), 0, 0).toLongLong();
            properties.identityStep = value.section(QLatin1Char(','), 1, 1).toLongLong();
        } else if (key == QLatin1String("df")) {
            properties.defaultValue = value;
        } else if (key == QLatin1String("uq")) {
            properties.unique = value == Yes;
        } else if (key == QLatin1String("ck")) {
            properties.check = value;
        } else if (key == QLatin1String("as")) {
            properties.computed = value;
        } else if (key == QLatin1String("ps")) {
            properties.persisted = value == Yes;
        } else if (key == QLatin1String("ds")) {
            properties.description = value;
        } else if (key == QLatin1String("ab")) {
            alias.base = value;
        } else if (key == QLatin1String("an")) {
            alias.notNull = value == Yes;
        }
    }
    setColumnProperties(attribute, properties);
    if (!alias.base.isEmpty()) {
        alias.name = slotText(attribute, AttributeSlot::Type);
        setAliasType(attribute, alias);
    }
    return true;
}
