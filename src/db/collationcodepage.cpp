#include "db/collationcodepage.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QVector>

namespace {
struct LanguageCodePage
{
    const char *prefix;
    int codePage;
};

// Windows collations are named after a language; the language fixes the code page.
const QVector<LanguageCodePage> &windowsCollations()
{
    static const QVector<LanguageCodePage> table{
        {"Cyrillic", 1251},       {"Ukrainian", 1251},        {"Macedonian", 1251},
        {"Serbian_Cyrillic", 1251}, {"Bosnian_Cyrillic", 1251}, {"Azeri_Cyrillic", 1251},
        {"Kazakh", 1251},         {"Tatar", 1251},            {"Bashkir", 1251},
        {"Mongolian", 1251},      {"Yakut", 1251},            {"Albanian", 1250},
        {"Croatian", 1250},       {"Czech", 1250},            {"Hungarian", 1250},
        {"Polish", 1250},         {"Romanian", 1250},         {"Slovak", 1250},
        {"Slovenian", 1250},      {"Bosnian_Latin", 1250},    {"Serbian_Latin", 1250},
        {"Turkmen", 1250},        {"Greek", 1253},            {"Turkish", 1254},
        {"Azeri_Latin", 1254},    {"Uzbek_Latin", 1254},      {"Hebrew", 1255},
        {"Arabic", 1256},         {"Urdu", 1256},             {"Persian", 1256},
        {"Dari", 1256},           {"Pashto", 1256},           {"Uighur", 1256},
        {"Estonian", 1257},       {"Latvian", 1257},          {"Lithuanian", 1257},
        {"Vietnamese", 1258},     {"Thai", 874},              {"Japanese", 932},
        {"Chinese_PRC", 936},     {"Chinese_Simplified", 936}, {"Korean", 949},
        {"Chinese_Taiwan", 950},  {"Chinese_Hong_Kong", 950}, {"Chinese_Traditional", 950},
        {"Latin1_General", 1252}, {"French", 1252},           {"German", 1252},
        {"Modern_Spanish", 1252}, {"Traditional_Spanish", 1252}, {"Finnish_Swedish", 1252},
        {"Danish_Norwegian", 1252}, {"Icelandic", 1252},      {"Norwegian", 1252},
        {"Danish_Greenlandic", 1252}};
    return table;
}

QTextCodec *codecOfCodePage(int codePage)
{
    const QByteArray prefix = codePage >= 1250 && codePage <= 1258 ? "windows-" : "CP";
    return QTextCodec::codecForName(prefix + QByteArray::number(codePage));
}
} // namespace

QTextCodec *codecOfCollation(const QString &collation)
{
    if (collation.contains(QLatin1String("UTF8"), Qt::CaseInsensitive))
        return QTextCodec::codecForName("UTF-8");
    // SQL collations name their code page: SQL_Latin1_General_CP1_CI_AS is 1252,
    // SQL_Ukrainian_Cp1251_CI_AS is 1251.
    static const QRegularExpression sqlCodePage(QStringLiteral("^SQL_.*_CP(\\d+)_"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = sqlCodePage.match(collation);
    if (match.hasMatch()) {
        const int codePage = match.captured(1).toInt();
        return codecOfCodePage(codePage == 1 ? 1252 : codePage);
    }
    for (const LanguageCodePage &language : windowsCollations()) {
        if (collation.startsWith(QLatin1String(language.prefix) + QLatin1Char('_'),
                                 Qt::CaseInsensitive))
            return codecOfCodePage(language.codePage);
    }
    return nullptr;
}
