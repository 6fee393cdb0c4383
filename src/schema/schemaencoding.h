#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// Schema files name no code page. They are written in the locale's code page
// when that keeps every character, in UTF-8 otherwise (a C locale cannot hold
// Cyrillic names). A file that is valid UTF-8 is read as UTF-8; any other is
// taken for windows-1251, the code page of Russian Windows systems.
QByteArray encodeSchemaText(const QString &text);
QByteArray encodeSchemaText(const QString &text, QTextCodec *localeCodec);
QString decodeSchemaBytes(const QByteArray &bytes);
