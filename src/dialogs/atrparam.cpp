#include "dialogs/atrparam.h"

#include "dialogs/columnkinds.h"
#include "ui_atrparam.h"

#include <QRegularExpression>

#include <limits>

namespace {
// SQL Server's longest char and varchar column short of (max).
constexpr int LongestCharacterLength = 8000;
constexpr int LongestUnicodeLength = 4000;
constexpr int LargestFloatPrecision = 53;
constexpr int LargestDecimalPrecision = 38;
constexpr int DefaultDecimalPrecision = 18;
constexpr int LargestTimeScale = 7;

// How a type of the list takes its parameters.
enum class Parameters { None, Length, LengthOrMax, Precision, PrecisionAndScale, Scale };

struct TypeEntry
{
    const char *name;
    Parameters parameters;
    int longest; // of the length or the precision
};

// The seven types the form always had stay first, in their order, and behave
// as they did: "char" and "varchar" take their length beside the type, and
// "float" is plain float until another precision is chosen.
const TypeEntry TypeList[] = {
    {"char", Parameters::Length, LongestCharacterLength},
    {"int", Parameters::None, 0},
    {"float", Parameters::Precision, LargestFloatPrecision},
    {"money", Parameters::None, 0},
    {"varchar", Parameters::Length, LongestCharacterLength},
    {"varchar(max)", Parameters::None, 0},
    {"date", Parameters::None, 0},
    {"nchar", Parameters::Length, LongestUnicodeLength},
    {"nvarchar", Parameters::LengthOrMax, LongestUnicodeLength},
    {"binary", Parameters::Length, LongestCharacterLength},
    {"varbinary", Parameters::LengthOrMax, LongestCharacterLength},
    {"decimal", Parameters::PrecisionAndScale, LargestDecimalPrecision},
    {"numeric", Parameters::PrecisionAndScale, LargestDecimalPrecision},
    {"datetime2", Parameters::Scale, LargestTimeScale},
    {"time", Parameters::Scale, LargestTimeScale},
    {"datetimeoffset", Parameters::Scale, LargestTimeScale},
    {"bigint", Parameters::None, 0},
    {"smallint", Parameters::None, 0},
    {"tinyint", Parameters::None, 0},
    {"bit", Parameters::None, 0},
    {"smallmoney", Parameters::None, 0},
    {"real", Parameters::None, 0},
    {"datetime", Parameters::None, 0},
    {"smalldatetime", Parameters::None, 0},
    {"uniqueidentifier", Parameters::None, 0},
    {"xml", Parameters::None, 0},
    {"sql_variant", Parameters::None, 0},
    {"rowversion", Parameters::None, 0},
    {"hierarchyid", Parameters::None, 0},
    {"geography", Parameters::None, 0},
    {"geometry", Parameters::None, 0},
    {"text", Parameters::None, 0},
    {"ntext", Parameters::None, 0},
    {"image", Parameters::None, 0},
};

const TypeEntry *entryOf(const QString &type)
{
    for (const TypeEntry &entry : TypeList) {
        if (type.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

Parameters parametersOf(const QString &type)
{
    const TypeEntry *entry = entryOf(type);
    return entry ? entry->parameters : Parameters::None;
}

QString withParameters(const QString &type, const QString &parameters)
{
    return type + QLatin1Char('(') + parameters + QLatin1Char(')');
}
} // namespace

atrparam::atrparam(QWidget *parent) : QDialog(parent), ui(new Ui::atrparam)
{
    ui->setupUi(this);
    ui->spinBox->setRange(0, LongestCharacterLength);
    ui->spinBox_IdentitySeed->setRange(std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max());
    ui->spinBox_IdentityStep->setRange(std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max());
    ui->spinBox_IdentitySeed->setValue(1);
    ui->spinBox_IdentityStep->setValue(1);
    // Adding the first type makes it current, which enables the length field.
    QStringList types;
    for (const TypeEntry &entry : TypeList)
        types.append(QString::fromLatin1(entry.name));
    ui->comboBox->addItems(types);
}

atrparam::~atrparam()
{
    delete ui;
}

void atrparam::setAliasTypes(const QList<AliasType> &aliases)
{
    for (const AliasType &alias : aliases) {
        if (ui->comboBox->findText(alias.name, Qt::MatchFixedString) >= 0)
            continue;
        aliasTypes.append(alias);
        ui->comboBox->addItem(alias.name);
    }
}

void atrparam::on_comboBox_currentIndexChanged(QString arg1)
{
    currentType = arg1;
    const TypeEntry *entry = entryOf(arg1);
    const Parameters parameters = entry ? entry->parameters : Parameters::None;
    const bool precision =
        parameters == Parameters::Precision || parameters == Parameters::PrecisionAndScale;
    const bool scale =
        parameters == Parameters::Scale || parameters == Parameters::PrecisionAndScale;
    ui->spinBox_Precision->setEnabled(precision);
    ui->spinBox_Scale->setEnabled(scale);
    ui->checkBox_Max->setEnabled(parameters == Parameters::LengthOrMax);
    if (parameters != Parameters::LengthOrMax)
        ui->checkBox_Max->setChecked(false);
    if (precision) {
        ui->spinBox_Precision->setRange(1, entry->longest);
        ui->spinBox_Precision->setValue(
            parameters == Parameters::Precision ? entry->longest : DefaultDecimalPrecision);
    }
    if (parameters == Parameters::Scale) {
        ui->spinBox_Scale->setRange(0, entry->longest);
        ui->spinBox_Scale->setValue(entry->longest);
    } else if (parameters == Parameters::PrecisionAndScale) {
        ui->spinBox_Scale->setValue(0);
    }
    if (!isCharacterType(arg1) &&
        (parameters == Parameters::Length || parameters == Parameters::LengthOrMax))
        ui->spinBox->setMaximum(qMax(entry->longest, ui->spinBox->value()));
    enableLength();
}

// The length field serves the character and binary types, unless (max) is chosen.
void atrparam::enableLength()
{
    const Parameters parameters = parametersOf(currentType);
    const bool sized = parameters == Parameters::Length || parameters == Parameters::LengthOrMax;
    ui->spinBox->setEnabled(sized && !ui->checkBox_Max->isChecked());
}

void atrparam::on_checkBox_Max_toggled(bool)
{
    enableLength();
}

void atrparam::on_checkBox_Identity_toggled(bool checked)
{
    ui->spinBox_IdentitySeed->setEnabled(checked);
    ui->spinBox_IdentityStep->setEnabled(checked);
}

void atrparam::on_lineEdit_Computed_textChanged(const QString &text)
{
    ui->checkBox_Persisted->setEnabled(!text.trimmed().isEmpty());
}

// A decimal's scale is at most its precision.
void atrparam::on_spinBox_Precision_valueChanged(int precision)
{
    if (parametersOf(currentType) == Parameters::PrecisionAndScale)
        ui->spinBox_Scale->setMaximum(precision);
}

void atrparam::recAtrText(QString marker, QString name, QString type, int length)
{
    ui->lineEdit->setText(name);
    if (isKeyMarker(marker)) {
        ui->checkBox->setChecked(true);
        wasKey = true;
    }
    // A character type of the maximum length (read from a file or a database)
    // is shown as its "(max)" type, as the list offers "varchar(max)": shown
    // with length 0 it would be lost on confirm.
    const bool maxLength = isCharacterType(type) && length == -1;
    const QString shownType = maxLength ? maxLengthType(type) : type;
    selectType(shownType);
    if (isCharacterType(shownType)) {
        // A longer column than the field offers keeps its length unless changed.
        ui->spinBox->setMaximum(qMax(ui->spinBox->maximum(), length));
        ui->spinBox->setValue(length);
    }
}

void atrparam::recProperties(const ColumnProperties &properties)
{
    ui->checkBox_NotNull->setChecked(properties.notNull);
    ui->checkBox_Identity->setChecked(properties.identity);
    if (properties.identity) {
        ui->spinBox_IdentitySeed->setValue(int(properties.identitySeed));
        ui->spinBox_IdentityStep->setValue(int(properties.identityStep));
    }
    ui->lineEdit_Default->setText(properties.defaultValue);
    ui->checkBox_Unique->setChecked(properties.unique);
    ui->lineEdit_Check->setText(properties.check);
    ui->lineEdit_Computed->setText(properties.computed);
    ui->checkBox_Persisted->setChecked(properties.persisted);
    ui->lineEdit_Description->setText(properties.description);
}

// A type the list offers with its parameters written out ("nvarchar(40)",
// "decimal(8,2)", "datetime2(3)") is shown as its entry with the parameters in
// their fields. Any other type the list does not offer joins this dialog's
// list, so that confirming keeps it. A placeholder has no type yet and leaves
// "char".
void atrparam::selectType(const QString &type)
{
    if (type.isEmpty())
        return;
    int row = ui->comboBox->findText(type);
    if (row < 0 && selectParameterisedType(type))
        return;
    // "nvarchar" or "binary" written without a length is SQL Server's length 1.
    const Parameters parameters = parametersOf(type);
    if (row >= 0 && !isCharacterType(type) &&
        (parameters == Parameters::Length || parameters == Parameters::LengthOrMax)) {
        ui->comboBox->setCurrentIndex(row);
        ui->spinBox->setValue(1);
        return;
    }
    if (row < 0) {
        ui->comboBox->addItem(type);
        row = ui->comboBox->count() - 1;
    }
    ui->comboBox->setCurrentIndex(row);
}

bool atrparam::selectParameterisedType(const QString &type)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\w+)\\s*\\(\\s*(max|\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(type);
    if (!match.hasMatch())
        return false;
    const TypeEntry *entry = entryOf(match.captured(1));
    if (!entry || isCharacterType(QLatin1String(entry->name)))
        return false;
    const QString first = match.captured(2);
    const bool max = first.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0;
    const bool pair = !match.captured(3).isEmpty();
    const Parameters parameters = entry->parameters;
    const bool fits = (parameters == Parameters::Length && !max && !pair) ||
                      (parameters == Parameters::LengthOrMax && !pair) ||
                      ((parameters == Parameters::Precision || parameters == Parameters::Scale) &&
                       !max && !pair) ||
                      (parameters == Parameters::PrecisionAndScale && !max);
    if (!fits)
        return false;
    ui->comboBox->setCurrentIndex(ui->comboBox->findText(QLatin1String(entry->name)));
    switch (parameters) {
    case Parameters::Length:
    case Parameters::LengthOrMax:
        ui->checkBox_Max->setChecked(max);
        if (!max) {
            ui->spinBox->setMaximum(qMax(ui->spinBox->maximum(), first.toInt()));
            ui->spinBox->setValue(first.toInt());
        }
        break;
    case Parameters::Precision:
        ui->spinBox_Precision->setValue(first.toInt());
        break;
    case Parameters::PrecisionAndScale:
        ui->spinBox_Precision->setValue(first.toInt());
        ui->spinBox_Scale->setValue(match.captured(3).toInt());
        break;
    case Parameters::Scale:
        ui->spinBox_Scale->setValue(first.toInt());
        break;
    case Parameters::None:
        break;
    }
    return true;
}

// The type as a column is declared with it; "char" and "varchar" keep their
// length apart, as they always did.
QString atrparam::chosenType() const
{
    const TypeEntry *entry = entryOf(currentType);
    if (!entry || isCharacterType(currentType))
        return currentType;
    const QString name = QLatin1String(entry->name);
    switch (entry->parameters) {
    case Parameters::Length:
        return withParameters(name, QString::number(ui->spinBox->value()));
    case Parameters::LengthOrMax:
        return withParameters(name, ui->checkBox_Max->isChecked()
                                        ? QStringLiteral("max")
                                        : QString::number(ui->spinBox->value()));
    case Parameters::Precision:
        // float is float(53): the plain name keeps the type the form always gave.
        if (ui->spinBox_Precision->value() == entry->longest)
            return name;
        return withParameters(name, QString::number(ui->spinBox_Precision->value()));
    case Parameters::PrecisionAndScale:
        return withParameters(name, QString::number(ui->spinBox_Precision->value()) +
                                        QLatin1Char(',') +
                                        QString::number(ui->spinBox_Scale->value()));
    case Parameters::Scale:
        return withParameters(name, QString::number(ui->spinBox_Scale->value()));
    case Parameters::None:
        break;
    }
    return name;
}

ColumnProperties atrparam::chosenProperties() const
{
    ColumnProperties properties;
    properties.notNull = ui->checkBox_NotNull->isChecked();
    properties.identity = ui->checkBox_Identity->isChecked();
    if (properties.identity) {
        properties.identitySeed = ui->spinBox_IdentitySeed->value();
        properties.identityStep = ui->spinBox_IdentityStep->value();
    }
    properties.defaultValue = ui->lineEdit_Default->text().trimmed();
    properties.unique = ui->checkBox_Unique->isChecked();
    properties.check = ui->lineEdit_Check->text().trimmed();
    properties.computed = ui->lineEdit_Computed->text().trimmed();
    properties.persisted = properties.isComputed() && ui->checkBox_Persisted->isChecked();
    properties.description = ui->lineEdit_Description->text();
    return properties;
}

AliasType atrparam::chosenAlias() const
{
    for (const AliasType &alias : aliasTypes) {
        if (alias.name == currentType)
            return alias;
    }
    return {};
}

void atrparam::on_pushButton_clicked()
{
    const bool key = ui->checkBox->isChecked();
    QString marker = KeyMarker::NoKey;
    if (key)
        marker = currentType == QLatin1String("int") ? KeyMarker::KeyInt : KeyMarker::Key;
    // Only the character types have a length; the field may still hold an older value.
    const int length = isCharacterType(currentType) ? ui->spinBox->value() : 0;
    emit sendProperties(chosenProperties(), chosenAlias());
    emit sendTip(chosenType(), marker, length, ui->lineEdit->text(), wasKey);
    close();
}

void atrparam::on_pushButton_2_clicked()
{
    close();
}
