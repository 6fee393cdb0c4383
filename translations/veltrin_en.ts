<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>AlterScript</name>
    <message>
        <source>-- Следующие изменения могут привести к потере данных:</source>
        <translation>-- The following changes may lose data:</translation>
    </message>
</context>
<context>
    <name>CatalogReader</name>
    <message>
        <source>Не удалось прочитать структуру базы данных: сравнение не выполнено.</source>
        <translation>The structure of the database could not be read: nothing was compared.</translation>
    </message>
</context>
<context>
    <name>CompareDialog</name>
    <message>
        <source>добавлено</source>
        <translation>added</translation>
    </message>
    <message>
        <source>удалено</source>
        <translation>removed</translation>
    </message>
    <message>
        <source>изменено</source>
        <translation>changed</translation>
    </message>
    <message>
        <source>Сравнение с базой данных</source>
        <translation>Comparison with the database</translation>
    </message>
    <message>
        <source>Объект</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Различие</source>
        <translation>Difference</translation>
    </message>
    <message>
        <source>В базе данных</source>
        <translation>In the database</translation>
    </message>
    <message>
        <source>На листе</source>
        <translation>On the sheet</translation>
    </message>
    <message>
        <source>Отметить как переименование</source>
        <translation>Mark as a rename</translation>
    </message>
    <message>
        <source>Создать скрипт изменений</source>
        <translation>Create change script</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Различий: %1</source>
        <translation>Differences: %1</translation>
    </message>
</context>
<context>
    <name>DataDictionary</name>
    <message>
        <source>Столбец</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>Тип</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Ключ</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>NULL</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>По умолчанию</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Направление</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>Связь</source>
        <translation>Relationship</translation>
    </message>
    <message>
        <source>Таблица</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Столбцы</source>
        <translation>Columns</translation>
    </message>
    <message>
        <source>Степень</source>
        <translation>Degree</translation>
    </message>
    <message>
        <source>ссылается на</source>
        <translation>references</translation>
    </message>
    <message>
        <source>на неё ссылается</source>
        <translation>referenced by</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Первичный ключ</source>
        <translation>Primary key</translation>
    </message>
    <message>
        <source>Связи</source>
        <translation>Relationships</translation>
    </message>
    <message>
        <source>Связей нет.</source>
        <translation>No relationships.</translation>
    </message>
    <message>
        <source>Словарь данных: %1</source>
        <translation>Data dictionary: %1</translation>
    </message>
    <message>
        <source>ru</source>
        <translation>en</translation>
    </message>
    <message>
        <source>Содержание</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>Укажите файл с расширением .html или .md</source>
        <translation>Choose a file ending in .html or .md</translation>
    </message>
    <message>
        <source>Ошибка записи файла</source>
        <translation>The file could not be written</translation>
    </message>
    <message>
        <source>не вошла в скрипт</source>
        <translation>left out of the script</translation>
    </message>
    <message>
        <source>Проверка</source>
        <translation>Check</translation>
    </message>
</context>
<context>
    <name>DdlGenerator</name>
    <message>
        <source>одной из её сущностей нет на листе</source>
        <translation>one of its entities is not on the sheet</translation>
    </message>
    <message>
        <source>столбцов внешнего ключа %1, а в первичном ключе сущности «%2» %3</source>
        <translation>the foreign key has %1 columns, but the primary key of entity “%2” has %3</translation>
    </message>
    <message>
        <source>%1 не вошла в скрипт: %2.</source>
        <translation>%1 was left out of the script: %2.</translation>
    </message>
    <message>
        <source>Связь «%1 — %2» (%3)</source>
        <translation>Relationship “%1 — %2” (%3)</translation>
    </message>
</context>
<context>
    <name>LongWork</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Операции с БД</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>Правка</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Сущность</source>
        <translation>Entity</translation>
    </message>
    <message>
        <source>Код</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Добавить сущность</source>
        <translation>Add entity</translation>
    </message>
    <message>
        <source>Сформировать код</source>
        <translation>Generate code</translation>
    </message>
    <message>
        <source>Соединиться с MS SQL Server</source>
        <translation>Connect to MS SQL Server</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Отключиться от MS SQL Server</source>
        <translation>Disconnect from MS SQL Server</translation>
    </message>
    <message>
        <source>Выгрузить структуру из БД</source>
        <translation>Import structure from database</translation>
    </message>
    <message>
        <source>Новый лист</source>
        <translation>New sheet</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>О программе...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Сохранить схему</source>
        <translation>Save schema</translation>
    </message>
    <message>
        <source>Загрузить схему</source>
        <translation>Load schema</translation>
    </message>
    <message>
        <source>Экспорт изображения...</source>
        <translation>Export image...</translation>
    </message>
    <message>
        <source>Печать...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Упорядочить диаграмму</source>
        <translation>Arrange diagram</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Увеличить</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Ctrl++</source>
        <translation>Ctrl++</translation>
    </message>
    <message>
        <source>Уменьшить</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Ctrl+-</source>
        <translation>Ctrl+-</translation>
    </message>
    <message>
        <source>Весь лист</source>
        <translation>Whole sheet</translation>
    </message>
    <message>
        <source>Масштаб 100%</source>
        <translation>Zoom 100%</translation>
    </message>
    <message>
        <source>Найти сущность...</source>
        <translation>Find entity...</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Ctrl+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Ctrl+Y</source>
        <translation>Ctrl+Y</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Вставить</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Выделить всё</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Открыть схему...</source>
        <translation>Open schema...</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Экспорт словаря данных...</source>
        <translation>Export data dictionary...</translation>
    </message>
    <message>
        <source>Распознавать связи M:N и слабые сущности</source>
        <translation>Recognise M:N relationships and weak entities</translation>
    </message>
    <message>
        <source>Сравнить с базой данных...</source>
        <translation>Compare with database...</translation>
    </message>
    <message>
        <source>Обновить диаграмму из БД</source>
        <translation>Update diagram from database</translation>
    </message>
    <message>
        <source>Версия 0.00000000017 (04-08-2016) &lt;br&gt;Исправлено: проверка установки связи после перехода с составного ключа на ключ по одному полю &lt;br&gt;</source>
        <translation>Version 0.00000000017 (04-08-2016) &lt;br&gt;Fixed: the relationship check after a composite key becomes a single-column key &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000016 (28-07-2016) &lt;br&gt;Добавлено: удаление таблиц и столбцов загруженной из БД схемы при следующем формировании кода &lt;br&gt;</source>
        <translation>Version 0.00000000016 (28-07-2016) &lt;br&gt;Added: tables and columns deleted from a schema read from the database are dropped by the next generated code &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000015 (19-07-2016) &lt;br&gt;Добавлено: сохранение и загрузка схемы в файл *.ermdb &lt;br&gt;</source>
        <translation>Version 0.00000000015 (19-07-2016) &lt;br&gt;Added: saving and loading the schema as a *.ermdb file &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000014 (11-07-2016) &lt;br&gt;Исправлено: линии связей следуют за перемещаемой сущностью &lt;br&gt;</source>
        <translation>Version 0.00000000014 (11-07-2016) &lt;br&gt;Fixed: relationship lines follow an entity that is moved &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000013 (30-06-2016) &lt;br&gt;Добавлено: степень связи, прочитанная из внешних ключей БД &lt;br&gt;</source>
        <translation>Version 0.00000000013 (30-06-2016) &lt;br&gt;Added: the degree of a relationship read from the database&apos;s foreign keys &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000012 (21-06-2016) &lt;br&gt;Добавлено: загрузка внешних ключей БД как связей между сущностями &lt;br&gt;</source>
        <translation>Version 0.00000000012 (21-06-2016) &lt;br&gt;Added: the database&apos;s foreign keys read as relationships between entities &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000011 (10-06-2016) &lt;br&gt;Добавлено: выбор базы данных на сервере из списка &lt;br&gt;</source>
        <translation>Version 0.00000000011 (10-06-2016) &lt;br&gt;Added: choosing a database of the server from a list &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000010 (01-06-2016) &lt;br&gt;Добавлено: выполнение сформированного кода в выбранной базе данных &lt;br&gt;</source>
        <translation>Version 0.00000000010 (01-06-2016) &lt;br&gt;Added: running the generated code in the chosen database &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000009 (20-05-2016) &lt;br&gt;Добавлено: проверка наличия первичного ключа у каждой сущности перед формированием кода &lt;br&gt;</source>
        <translation>Version 0.00000000009 (20-05-2016) &lt;br&gt;Added: every entity is checked for a primary key before code is generated &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000008 (11-05-2016) &lt;br&gt;Добавлено: внешние ключи в формируемом коде для связей 1:1 и 1:N &lt;br&gt;</source>
        <translation>Version 0.00000000008 (11-05-2016) &lt;br&gt;Added: foreign keys in the generated code for 1:1 and 1:N relationships &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000007 (29-04-2016) &lt;br&gt;Добавлено: формирование кода CREATE TABLE с первичными ключами &lt;br&gt;</source>
        <translation>Version 0.00000000007 (29-04-2016) &lt;br&gt;Added: generating CREATE TABLE code with primary keys &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000006 (18-04-2016) &lt;br&gt;Добавлено: удаление сущностей, атрибутов и связей &lt;br&gt;</source>
        <translation>Version 0.00000000006 (18-04-2016) &lt;br&gt;Added: deleting entities, attributes and relationships &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000005 (07-04-2016) &lt;br&gt;Добавлено: контекстное меню листа и элементов схемы &lt;br&gt;</source>
        <translation>Version 0.00000000005 (07-04-2016) &lt;br&gt;Added: the context menu of the sheet and of the schema&apos;s items &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000004 (28-03-2016) &lt;br&gt;Добавлено: проверка ключей и типов при установке связи 1:1 &lt;br&gt;</source>
        <translation>Version 0.00000000004 (28-03-2016) &lt;br&gt;Added: checking keys and types when a 1:1 relationship is set up &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000003 (17-03-2016) &lt;br&gt;Добавлено: редактирование имени сущности и параметров атрибута двойным щелчком &lt;br&gt;</source>
        <translation>Version 0.00000000003 (17-03-2016) &lt;br&gt;Added: editing an entity&apos;s name and an attribute&apos;s settings by double-clicking &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000002 (05-03-2016) &lt;br&gt;Добавлено: типы данных и первичный ключ атрибута &lt;br&gt;</source>
        <translation>Version 0.00000000002 (05-03-2016) &lt;br&gt;Added: data types and the primary key of attributes &lt;br&gt;</translation>
    </message>
    <message>
        <source>Версия 0.00000000001 &lt;br&gt;Добавлено: добавление сущностей, атрибутов и связей; соединение с MS SQL Server и загрузка схемы БД; чтение схемы из БД в программу &lt;br&gt;</source>
        <translation>Version 0.00000000001 &lt;br&gt;Added: adding entities, attributes and relationships; connecting to MS SQL Server and loading the database schema; reading the schema from the database into the program &lt;br&gt;</translation>
    </message>
    <message>
        <source>Недостаточно памяти для изображения</source>
        <translation>Not enough memory for the picture</translation>
    </message>
    <message>
        <source>Ошибка записи файла</source>
        <translation>The file could not be written</translation>
    </message>
    <message>
        <source>Укажите файл с расширением .png, .svg или .pdf</source>
        <translation>Choose a file ending in .png, .svg or .pdf</translation>
    </message>
    <message>
        <source>На листе нет ни одного элемента</source>
        <translation>The sheet is empty</translation>
    </message>
    <message>
        <source>ВЕЛТРИН</source>
        <translation>VELTRIN</translation>
    </message>
    <message>
        <source>Подключение к базе данных не установлено</source>
        <translation>Not connected to a database</translation>
    </message>
    <message>
        <source>Выбрать базу данных</source>
        <translation>Choose database</translation>
    </message>
    <message>
        <source>Добавить атрибут</source>
        <translation>Add attribute</translation>
    </message>
    <message>
        <source>Установить связь</source>
        <translation>Add relationship</translation>
    </message>
    <message>
        <source>Удалить атрибут</source>
        <translation>Delete attribute</translation>
    </message>
    <message>
        <source>Удалить связь</source>
        <translation>Delete relationship</translation>
    </message>
    <message>
        <source>Найти сущность</source>
        <translation>Find entity</translation>
    </message>
    <message>
        <source>Имя сущности (или его часть):</source>
        <translation>Entity name (or part of it):</translation>
    </message>
    <message>
        <source>Упорядочение диаграммы</source>
        <translation>Arranging the diagram</translation>
    </message>
    <message>
        <source>Упорядочение отменено: диаграмма осталась как была</source>
        <translation>Arranging cancelled: the diagram is as it was</translation>
    </message>
    <message>
        <source>Сущность «%1» не найдена</source>
        <translation>Entity “%1” not found</translation>
    </message>
    <message>
        <source>Экспорт изображения</source>
        <translation>Export image</translation>
    </message>
    <message>
        <source>Экспорт словаря данных</source>
        <translation>Export data dictionary</translation>
    </message>
    <message>
        <source>HTML (*.html);;Markdown (*.md)</source>
        <translation>HTML (*.html);;Markdown (*.md)</translation>
    </message>
    <message>
        <source>По листам в натуральную величину</source>
        <translation>Tiled at natural size</translation>
    </message>
    <message>
        <source>Схема сохранена, расположение элементов — нет</source>
        <translation>Schema saved, but not the positions of its items</translation>
    </message>
    <message>
        <source>Файл расположения повреждён: элементы расставлены заново</source>
        <translation>The layout file is damaged: the items have been placed anew</translation>
    </message>
    <message>
        <source>Подключение к базе данных %1 установлено</source>
        <translation>Connected to database %1</translation>
    </message>
    <message>
        <source>Выгрузка структуры из БД</source>
        <translation>Importing the database structure</translation>
    </message>
    <message>
        <source>Выгрузка структуры из БД прервана: перенесено таблиц %1 из %2, внешних ключей %3 из %4.</source>
        <translation>Import cancelled: %1 of %2 tables and %3 of %4 foreign keys were read.</translation>
    </message>
    <message>
        <source>Выполнение скрипта</source>
        <translation>Running the script</translation>
    </message>
    <message>
        <source>не выполнено: прервано пользователем</source>
        <translation>not run: cancelled by the user</translation>
    </message>
    <message>
        <source>У вас отсутствует первичный ключ у сущности!</source>
        <translation>An entity has no primary key!</translation>
    </message>
    <message>
        <source>Сохранить скрипт</source>
        <translation>Save script</translation>
    </message>
    <message>
        <source>Скрипт SQL (*.sql)</source>
        <translation>SQL script (*.sql)</translation>
    </message>
    <message>
        <source>Сформировать таблицы в БД</source>
        <translation>Create tables in database</translation>
    </message>
    <message>
        <source>Сохранить скрипт...</source>
        <translation>Save script...</translation>
    </message>
    <message>
        <source>У данных сущностей отсутствует первичный ключ: </source>
        <translation>These entities have no primary key: </translation>
    </message>
    <message>
        <source>Удаление</source>
        <translation>Deletion</translation>
    </message>
    <message>
        <source>Вы действительно хотите удалить?</source>
        <translation>Do you really want to delete?</translation>
    </message>
    <message>
        <source>Вы хотите удалить главную сущность</source>
        <translation>You are about to delete a main entity</translation>
    </message>
    <message>
        <source>Связь невозможно установить так как у одной из сущностей нет первичного ключа</source>
        <translation>The relationship cannot be set up: one of the entities has no primary key</translation>
    </message>
    <message>
        <source>Связь невозможно установить для одной сущности</source>
        <translation>A relationship needs two different entities</translation>
    </message>
    <message>
        <source>У одной (или) обеих сущностей нет ключа</source>
        <translation>One or both entities have no key</translation>
    </message>
    <message>
        <source>У соединяемых сущностей разное количество ключевых полей</source>
        <translation>The entities have different numbers of key columns</translation>
    </message>
    <message>
        <source>Вы пытаетесь объединить ключевые атрибуты с разными типами данных</source>
        <translation>The key attributes have different data types</translation>
    </message>
    <message>
        <source>Загрузка схемы</source>
        <translation>Loading the schema</translation>
    </message>
    <message>
        <source>Загрузка схемы прервана: прочитано сущностей %1 из %2, связей %3 из %4.</source>
        <translation>Loading cancelled: %1 of %2 entities and %3 of %4 relationships were read.</translation>
    </message>
    <message>
        <source>Файл невозможно прочитать</source>
        <translation>The file cannot be read</translation>
    </message>
    <message>
        <source>Изменить связь...</source>
        <translation>Edit relationship...</translation>
    </message>
    <message>
        <source>Атрибут «%1» входит во внешний ключ связи %2: связь получит собственный столбец внешнего ключа (_FK).</source>
        <translation>Attribute “%1” belongs to the foreign key of relationship %2: the relationship will get its own foreign-key column (_FK).</translation>
    </message>
    <message>
        <source>«%1» — главная сущность связей %2</source>
        <translation>“%1” is the main entity of relationships %2</translation>
    </message>
    <message>
        <source>Изменение связи</source>
        <translation>Edit relationship</translation>
    </message>
    <message>
        <source>Выполнить скрипт изменений</source>
        <translation>Run change script</translation>
    </message>
    <message>
        <source>У связи есть атрибуты: степень M:N можно изменить, только удалив их</source>
        <translation>The relationship has attributes: its M:N degree can only be changed once they are deleted</translation>
    </message>
    <message>
        <source>Отменить: </source>
        <translation>Undo: </translation>
    </message>
    <message>
        <source>Повторить: </source>
        <translation>Redo: </translation>
    </message>
    <message>
        <source>Сохранить изменения в схеме?</source>
        <translation>Save the changes to the schema?</translation>
    </message>
    <message>
        <source>Не сохранять</source>
        <translation>Don't save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>вставка (%1)</source>
        <translation>paste (%1)</translation>
    </message>
    <message>
        <source>новый лист</source>
        <translation>new sheet</translation>
    </message>
    <message>
        <source>упорядочение диаграммы</source>
        <translation>arranging the diagram</translation>
    </message>
    <message>
        <source>выгрузка структуры из БД</source>
        <translation>loading the structure from the database</translation>
    </message>
    <message>
        <source>обновление диаграммы из БД</source>
        <translation>updating the diagram from the database</translation>
    </message>
    <message>
        <source>добавление атрибута</source>
        <translation>adding an attribute</translation>
    </message>
    <message>
        <source>удаление элементов (%1)</source>
        <translation>deleting items (%1)</translation>
    </message>
    <message>
        <source>удаление сущности «%1»</source>
        <translation>deleting entity “%1”</translation>
    </message>
    <message>
        <source>удаление атрибута «%1»</source>
        <translation>deleting attribute “%1”</translation>
    </message>
    <message>
        <source>удаление связи </source>
        <translation>deleting relationship </translation>
    </message>
    <message>
        <source>добавление сущности «%1»</source>
        <translation>adding entity “%1”</translation>
    </message>
    <message>
        <source>изменение связи «%1» — «%2»</source>
        <translation>editing relationship “%1” — “%2”</translation>
    </message>
    <message>
        <source>добавление связи «%1» — «%2»</source>
        <translation>adding relationship “%1” — “%2”</translation>
    </message>
    <message>
        <source>загрузка схемы «%1»</source>
        <translation>loading schema “%1”</translation>
    </message>
</context>
<context>
    <name>SchemaCompare</name>
    <message>
        <source>описание</source>
        <translation>description</translation>
    </message>
</context>
<context>
    <name>ScriptCheck</name>
    <message>
        <source>Сущность без имени (№%1)</source>
        <translation>Entity without a name (no. %1)</translation>
    </message>
    <message>
        <source>Сущность %1</source>
        <translation>Entity %1</translation>
    </message>
    <message>
        <source>: у сущности нет имени</source>
        <translation>: the entity has no name</translation>
    </message>
    <message>
        <source>Сущности с одним именем %1 в схеме %2: %3</source>
        <translation>Entities of one name %1 in schema %2: %3</translation>
    </message>
    <message>
        <source>: атрибут без имени</source>
        <translation>: an attribute without a name</translation>
    </message>
    <message>
        <source>: атрибуты с одним именем %1: %2</source>
        <translation>: attributes of one name %1: %2</translation>
    </message>
    <message>
        <source>: у атрибута %1 длина 0 (%2)</source>
        <translation>: attribute %1 has length 0 (%2)</translation>
    </message>
    <message>
        <source>Связь %1 — %2: столбец %3 (%4) и ключ %5 (%6) разных типов</source>
        <translation>Relationship %1 — %2: column %3 (%4) and key %5 (%6) are of different types</translation>
    </message>
    <message>
        <source>Скрипт не сформирован. SQL Server не примет:
</source>
        <translation>No script generated. SQL Server would not accept:
</translation>
    </message>
    <message>
        <source>: IDENTITY у атрибута %1 типа %2, а не целого</source>
        <translation>: IDENTITY on attribute %1 of type %2, not an integer</translation>
    </message>
    <message>
        <source>: у атрибута IDENTITY %1 задано значение по умолчанию</source>
        <translation>: IDENTITY attribute %1 has a default value</translation>
    </message>
    <message>
        <source>: несколько атрибутов IDENTITY: </source>
        <translation>: several IDENTITY attributes: </translation>
    </message>
</context>
<context>
    <name>ScriptExecution</name>
    <message>
        <source>Таблица успешно добавлена. </source>
        <translation>Table created. </translation>
    </message>
    <message>
        <source>Произошла ошибка, таблица не была добавлена. </source>
        <translation>An error occurred, the table was not created. </translation>
    </message>
    <message>
        <source>Схема %1</source>
        <translation>Schema %1</translation>
    </message>
    <message>
        <source>Таблица %1</source>
        <translation>Table %1</translation>
    </message>
    <message>
        <source>Инструкция %1</source>
        <translation>Statement %1</translation>
    </message>
    <message>
        <source>не выполнено: транзакция отменена, таблица осталась прежней</source>
        <translation>not run: the transaction was rolled back, the table is as it was</translation>
    </message>
    <message>
        <source>Таблица успешно добавлена.</source>
        <translation>Table created.</translation>
    </message>
    <message>
        <source>Таблица удалена: %1</source>
        <translation>Table dropped: %1</translation>
    </message>
    <message>
        <source>Ограничение добавлено: %1.%2</source>
        <translation>Constraint added: %1.%2</translation>
    </message>
    <message>
        <source>Ограничение удалено: %1.%2</source>
        <translation>Constraint dropped: %1.%2</translation>
    </message>
    <message>
        <source>Столбец удалён: %1.%2</source>
        <translation>Column dropped: %1.%2</translation>
    </message>
    <message>
        <source>Столбец изменён: %1.%2</source>
        <translation>Column altered: %1.%2</translation>
    </message>
    <message>
        <source>Столбец добавлен: %1.%2</source>
        <translation>Column added: %1.%2</translation>
    </message>
    <message>
        <source>Индекс удалён: %2.%1</source>
        <translation>Index dropped: %2.%1</translation>
    </message>
    <message>
        <source>Таблица перенесена в схему %1: %2</source>
        <translation>Table moved to schema %1: %2</translation>
    </message>
    <message>
        <source>Переименовано: %1 → %2</source>
        <translation>Renamed: %1 → %2</translation>
    </message>
    <message>
        <source>Описание добавлено</source>
        <translation>Description added</translation>
    </message>
    <message>
        <source>Описание изменено</source>
        <translation>Description changed</translation>
    </message>
    <message>
        <source>Описание удалено</source>
        <translation>Description dropped</translation>
    </message>
    <message>
        <source>Строки перенесены: %1</source>
        <translation>Rows copied: %1</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Редактор диаграмм &quot;сущность-связь&quot; для Microsoft SQL Server</source>
        <translation>Entity-relationship diagram editor for Microsoft SQL Server</translation>
    </message>
    <message>
        <source>Записать открытую схему в ФАЙЛ и завершить работу.</source>
        <translation>Write the opened schema to FILE and quit.</translation>
    </message>
    <message>
        <source>ФАЙЛ</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>Схема .ermdb.</source>
        <translation>An .ermdb schema.</translation>
    </message>
    <message>
        <source>Можно открыть только одну схему.</source>
        <translation>Only one schema can be opened.</translation>
    </message>
    <message>
        <source>--save-as требует файл схемы.</source>
        <translation>--save-as needs a schema file.</translation>
    </message>
    <message>
        <source>Не удалось открыть схему %1</source>
        <translation>Could not open schema %1</translation>
    </message>
</context>
<context>
    <name>atrparam</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Название атрибута</source>
        <translation>Attribute name</translation>
    </message>
    <message>
        <source>Тип данных атрибута</source>
        <translation>Attribute data type</translation>
    </message>
    <message>
        <source>Количество символов</source>
        <translation>Number of characters</translation>
    </message>
    <message>
        <source>Первичный ключ</source>
        <translation>Primary key</translation>
    </message>
    <message>
        <source>Подтвердить</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Добавление атрибута</source>
        <translation>Add attribute</translation>
    </message>
    <message>
        <source>Точность</source>
        <translation>Precision</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>max</source>
        <translation>max</translation>
    </message>
    <message>
        <source>NOT NULL</source>
        <translation>NOT NULL</translation>
    </message>
    <message>
        <source>Уникальное</source>
        <translation>Unique</translation>
    </message>
    <message>
        <source>IDENTITY</source>
        <translation>IDENTITY</translation>
    </message>
    <message>
        <source>По умолчанию</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Проверка (CHECK)</source>
        <translation>Check (CHECK)</translation>
    </message>
    <message>
        <source>Вычисляемое (AS)</source>
        <translation>Computed (AS)</translation>
    </message>
    <message>
        <source>PERSISTED</source>
        <translation>PERSISTED</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Изменение атрибута</source>
        <translation>Edit attribute</translation>
    </message>
</context>
<context>
    <name>login</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Адрес сервера БД</source>
        <translation>Database server address</translation>
    </message>
    <message>
        <source>Имя пользователя</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Соединиться</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>на сервере нет этой базы данных, или у пользователя нет доступа к ней.</source>
        <translation>the server has no such database, or the user has no access to it.</translation>
    </message>
    <message>
        <source>сервер не принял имя пользователя или пароль. Проверьте их; на сервере должен быть разрешён вход по имени и паролю (проверка подлинности SQL Server).</source>
        <translation>the server did not accept the user name or password. Check them; the server must allow logins with a name and password (SQL Server authentication).</translation>
    </message>
    <message>
        <source>по этому адресу сервер не найден или не принимает соединения. Проверьте адрес и порт (&quot;host&quot; или &quot;host,port&quot;); SQL Server должен быть запущен и принимать соединения TCP/IP, а брандмауэр - пропускать их.</source>
        <translation>no server was found at this address, or it accepts no connections. Check the address and port (&quot;host&quot; or &quot;host,port&quot;); SQL Server must be running and accept TCP/IP connections, and the firewall must let them through.</translation>
    </message>
    <message>
        <source>Подключение не удалось: </source>
        <translation>Connection failed: </translation>
    </message>
    <message>
        <source>имя пользователя и пароль не могут содержать &quot;};&quot;</source>
        <translation>the user name and password cannot contain &quot;};&quot;</translation>
    </message>
    <message>
        <source>Подключение успешно </source>
        <translation>Connected </translation>
    </message>
    <message>
        <source>Статус подключения</source>
        <translation>Connection status</translation>
    </message>
    <message>
        <source>Подключение к БД</source>
        <translation>Connect to database</translation>
    </message>
    <message>
        <source>сервер требует шифрования соединения (TLS), а драйвер не смог его установить. Снимите на сервере обязательное шифрование (Force Encryption) или подключитесь к серверу, который его не требует.</source>
        <translation>the server demands an encrypted connection (TLS), and the driver could not establish one. Turn off Force Encryption on the server or connect to a server that does not demand it.</translation>
    </message>
    <message>
        <source>сервер прервал соединение при входе. Чаще всего так бывает, когда сервер требует шифрования соединения (TLS), а драйвер не смог его установить: снимите на сервере обязательное шифрование (Force Encryption) или подключитесь к серверу, который его не требует.</source>
        <translation>the server broke off the connection during the login. Most often this happens when the server demands an encrypted connection (TLS) and the driver could not establish one: turn off Force Encryption on the server or connect to a server that does not demand it.</translation>
    </message>
</context>
<context>
    <name>setSvyaz</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Необходимо выбрать две сущности для организации связи</source>
        <translation>Choose the two entities to relate</translation>
    </message>
    <message>
        <source>Главная сущность</source>
        <translation>Main entity</translation>
    </message>
    <message>
        <source>Второстепенная сущность</source>
        <translation>Secondary entity</translation>
    </message>
    <message>
        <source>Степень соединения</source>
        <translation>Degree</translation>
    </message>
    <message>
        <source>Описание соединения</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Установить соединение</source>
        <translation>Set up relationship</translation>
    </message>
    <message>
        <source>Установление связи между сущностями</source>
        <translation>Relationship between entities</translation>
    </message>
    <message>
        <source>Сущности имеют одинаковые имена - исправьте!</source>
        <translation>The entities have the same name - please correct!</translation>
    </message>
    <message>
        <source>Участие главной сущности</source>
        <translation>Participation of the main entity</translation>
    </message>
    <message>
        <source>Участие второстепенной сущности</source>
        <translation>Participation of the secondary entity</translation>
    </message>
    <message>
        <source>необязательное</source>
        <translation>partial</translation>
    </message>
    <message>
        <source>обязательное</source>
        <translation>total</translation>
    </message>
</context>
<context>
    <name>suzhparam</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Утвердить</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>В имени сущности не должно быть спецсимволов (_,/,\,- и пр.)</source>
        <translation>An entity name must not contain special characters (_,/,\,- etc.)</translation>
    </message>
    <message>
        <source>Редактор сущности</source>
        <translation>Entity editor</translation>
    </message>
    <message>
        <source>Описание таблицы</source>
        <translation>Table description</translation>
    </message>
    <message>
        <source>UNIQUE из нескольких столбцов (по одному в строке, столбцы через запятую)</source>
        <translation>UNIQUE over several columns (one per line, columns separated by commas)</translation>
    </message>
    <message>
        <source>Проверка (CHECK) таблицы (по одному выражению в строке)</source>
        <translation>Table check (CHECK) (one expression per line)</translation>
    </message>
    <message>
        <source>Слабая сущность</source>
        <translation>Weak entity</translation>
    </message>
</context>
<context>
    <name>myscene</name>
    <message>
        <source>перемещение элементов (%1)</source>
        <translation>moving items (%1)</translation>
    </message>
    <message>
        <source>перемещение сущности «%1»</source>
        <translation>moving entity “%1”</translation>
    </message>
    <message>
        <source>перемещение атрибута «%1»</source>
        <translation>moving attribute “%1”</translation>
    </message>
    <message>
        <source>перемещение связи</source>
        <translation>moving a relationship</translation>
    </message>
</context>
<context>
    <name>RecoveryCopy</name>
    <message>
        <source>ВЕЛТРИН</source>
        <translation>VELTRIN</translation>
    </message>
    <message>
        <source>Восстановить несохранённую схему от %1?</source>
        <translation>Restore the unsaved schema of %1?</translation>
    </message>
    <message>
        <source>Восстановить</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Не восстанавливать</source>
        <translation>Don't restore</translation>
    </message>
    <message>
        <source>Копия несохранённой схемы повреждена и не может быть восстановлена; она отложена в файл %1</source>
        <translation>The copy of the unsaved schema is damaged and cannot be restored; it was set aside as %1</translation>
    </message>
</context>
<context>
    <name>atribut</name>
    <message>
        <source>изменение атрибута</source>
        <translation>editing an attribute</translation>
    </message>
    <message>
        <source>удаление атрибута</source>
        <translation>deleting an attribute</translation>
    </message>
    <message>
        <source>добавление атрибута «%1»</source>
        <translation>adding attribute “%1”</translation>
    </message>
    <message>
        <source>изменение атрибута «%1»</source>
        <translation>editing attribute “%1”</translation>
    </message>
</context>
<context>
    <name>suzhnost</name>
    <message>
        <source>изменение сущности «%1»</source>
        <translation>editing entity “%1”</translation>
    </message>
    <message>
        <source>переименование сущности «%1»</source>
        <translation>renaming entity “%1”</translation>
    </message>
</context>
</TS>
