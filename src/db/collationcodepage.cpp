#include "db/collationcodepage.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

namespace {
struct CodePageLanguages
{
    int codePage;
    QStringList languages;
};

// Windows collations are named after a language; the language fixes the code page.
const QVector<CodePageLanguages> &windowsCollations()
{
    static const QVector<CodePageLanguages> table{
        {1250,
         {"Albanian", "Bosnian_Latin", "Croatian", "Czech", "Hungarian", "Polish", "Romanian",
          "Serbian_Latin", "Slovak", "Slovenian", "Turkmen"}},
        {1251,
         {"Azeri_Cyrillic", "Bashkir", "Bosnian_Cyrillic", "Cyrillic", "Kazakh", "Macedonian",
          "Mongolian", "Serbian_Cyrillic", "Tatar", "Ukrainian", "Yakut"}},
        {1252,
         {"Danish_Greenlandic", "Danish_Norwegian", "Finnish_Swedish", "French", "German",
          "Icelandic", "Latin1_General", "Modern_Spanish", "Norwegian", "Traditional_Spanish"}},
        {1253, {"Greek"}},
        {1254, {"Azeri_Latin", "Turkish", "Uzbek_Latin"}},
        {1255, {"Hebrew"}},
        {1256, {"Arabic", "Dari", "Pashto", "Persian", "Uighur", "Urdu"}},
        {1257, {"Estonian", "Latvian", "Lithuanian"}},
        {1258, {"Vietnamese"}},
        {874, {"Thai"}},
        {932, {"Japanese"}},
        {936, {"Chinese_PRC", "Chinese_Simplified"}},
        {949, {"Korean"}},
        {950, {"Chinese_Hong_Kong", "Chinese_Taiwan", "Chinese_Traditional"}},
    };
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
    for (const CodePageLanguages &entry : windowsCollations()) {
        for (const QString &language : entry.languages) {
            if (collation.startsWith(language + QLatin1Char('_'), Qt::CaseInsensitive))
                return codecOfCodePage(entry.codePage);
        }
    }
    return nullptr;
}
