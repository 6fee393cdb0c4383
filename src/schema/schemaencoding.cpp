#include "schema/schemaencoding.h"

#include <QTextCodec>

QByteArray encodeSchemaText(const QString &text)
{
    return encodeSchemaText(text, QTextCodec::codecForLocale());
}

// The locale's bytes are kept only if reading them back gives the same text:
// that rules out code pages that lose characters and those that the reader
// would take for another one.
QByteArray encodeSchemaText(const QString &text, QTextCodec *localeCodec)
{
    if (localeCodec) {
        const QByteArray bytes = localeCodec->fromUnicode(text);
        if (decodeSchemaBytes(bytes) == text)
            return bytes;
    }
    return text.toUtf8();
}

QString decodeSchemaBytes(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QTextCodec::codecForName("windows-1251")->toUnicode(bytes);
}
