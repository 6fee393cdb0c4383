#include "app/abouttext.h"

#include <QCoreApplication>
#include <QStringList>

QString versionHistoryHtml()
{
    // Translated when shown: the translation is installed after start-up.
    static const char *const entries[] = {
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000017 (04-08-2016) <br>Исправлено: проверка установки "
                          "связи после перехода с составного ключа на ключ по одному полю <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000016 (28-07-2016) <br>Добавлено: удаление таблиц и "
                          "столбцов загруженной из БД схемы при следующем формировании кода <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000015 (19-07-2016) <br>Добавлено: сохранение и загрузка "
                          "схемы в файл *.ermdb <br>"),
        QT_TRANSLATE_NOOP(
            "MainWindow",
            "Версия 0.00000000014 (11-07-2016) <br>Исправлено: линии связей следуют за "
            "перемещаемой сущностью <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000013 (30-06-2016) <br>Добавлено: степень связи, "
                          "прочитанная из внешних ключей БД <br>"),
        QT_TRANSLATE_NOOP(
            "MainWindow",
            "Версия 0.00000000012 (21-06-2016) <br>Добавлено: загрузка внешних ключей "
            "БД как связей между сущностями <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000011 (10-06-2016) <br>Добавлено: выбор базы данных на "
                          "сервере из списка <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000010 (01-06-2016) <br>Добавлено: выполнение "
                          "сформированного кода в выбранной базе данных <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000009 (20-05-2016) <br>Добавлено: проверка наличия "
                          "первичного ключа у каждой сущности перед формированием кода <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000008 (11-05-2016) <br>Добавлено: внешние ключи в "
                          "формируемом коде для связей 1:1 и 1:N <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000007 (29-04-2016) <br>Добавлено: формирование кода "
                          "CREATE TABLE с первичными ключами <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000006 (18-04-2016) <br>Добавлено: удаление сущностей, "
                          "атрибутов и связей <br>"),
        QT_TRANSLATE_NOOP(
            "MainWindow",
            "Версия 0.00000000005 (07-04-2016) <br>Добавлено: контекстное меню листа и "
            "элементов схемы <br>"),
        QT_TRANSLATE_NOOP(
            "MainWindow",
            "Версия 0.00000000004 (28-03-2016) <br>Добавлено: проверка ключей и типов "
            "при установке связи 1:1 <br>"),
        QT_TRANSLATE_NOOP("MainWindow",
                          "Версия 0.00000000003 (17-03-2016) <br>Добавлено: редактирование имени "
                          "сущности и параметров атрибута двойным щелчком <br>"),
        QT_TRANSLATE_NOOP(
            "MainWindow",
            "Версия 0.00000000002 (05-03-2016) <br>Добавлено: типы данных и первичный "
            "ключ атрибута <br>"),
        QT_TRANSLATE_NOOP(
            "MainWindow",
            "Версия 0.00000000001 <br>Добавлено: добавление сущностей, атрибутов и "
            "связей; соединение с MS SQL Server и загрузка схемы БД; чтение схемы из БД "
            "в программу <br>"),
    };
    QStringList lines;
    for (const char *entry : entries)
        lines.append(QCoreApplication::translate("MainWindow", entry));
    return lines.join(QLatin1Char('\n'));
}
