#pragma once

#include <QPointer>
#include <QString>

class MainWindow;
class QAction;
class QGraphicsItem;
class QListWidget;
class QPointF;
class QPushButton;
class QWidget;
class atribut;
class atrparam;
class setSvyaz;
class suzhnost;
class svyaz;

// The user's side of the editor: the menus, the tool bar, the handles and the
// dialogs, reached with real mouse presses where a press is what the user
// makes. A diagram that is only the stage of a test is quicker to build with
// QuickSetup.
namespace DrawDriver {

// "Добавить сущность" from the menu; the new entity becomes the current item.
suzhnost *addEntity(MainWindow &window);
// Types the name into the dialog that a double-click on the entity opens and
// confirms it; false when no dialog shows.
bool nameEntity(MainWindow &window, suzhnost *entity, const QString &name);
// Ticks or clears "Слабая сущность" in the dialog a double-click on the entity
// opens, keeping its name, and confirms; false when no dialog shows.
bool markEntityWeak(MainWindow &window, suzhnost *entity, bool weak);
// An entity from the menu, named in its dialog.
suzhnost *drawEntity(MainWindow &window, const QString &name);

// A click on the item's own shape makes it current; the pointer resting there
// shows its handles.
void showHandles(MainWindow &window, QGraphicsItem *item);
// The handle of that kind on the item, when it shows.
QGraphicsItem *shownHandle(const QGraphicsItem *item, const QString &handleKind);
// A press of a handle that shows, as the user makes it: a click at its centre.
void pressHandle(MainWindow &window, const QGraphicsItem *handle);
// Shows the item's handles and presses the one of that kind; false when it
// does not show.
bool pressHandleOf(MainWindow &window, QGraphicsItem *item, const QString &handleKind);

// What a user enters in the attribute dialog.
struct Attribute
{
    QString name;
    QString type;   // as the dialog lists it: "int", "varchar(max)", ...
    int length = 0; // for "char" and "varchar"
    bool key = false;
};

// The name typed, the length entered while its field is enabled (before and
// after the type is chosen), the type chosen, the key box ticked or not.
void fillAttributeDialog(atrparam *dialog, const Attribute &attribute);
// "ОК" and "Отмена" of the attribute dialog; the closed dialog is released.
void confirmAttributeDialog(atrparam *dialog);
void cancelAttributeDialog(atrparam *dialog);

// A press on the entity, then the tool bar's attribute button: the
// placeholder attribute whose dialog is open, or null.
atribut *openAttributeFromButton(MainWindow &window, QGraphicsItem *entity);
// The same, with the dialog filled and confirmed.
atribut *addAttributeFromButton(MainWindow &window, QGraphicsItem *entity,
                                const Attribute &attribute);
// Through the entity's "A" handle and the attribute dialog.
atribut *drawAttribute(MainWindow &window, QGraphicsItem *entity, const Attribute &attribute);

// A key attribute added as a user adds it: the entity made current (as
// hovering makes it), "A", the dialog filled with the name, the type and the
// key box, confirmed. `typeAndLength` is "int", "money", "char:10", ...
atribut *addKey(MainWindow &window, QGraphicsItem *entity, const QString &name,
                const QString &typeAndLength);
// An entity from the menu with the key "id" of that type.
suzhnost *addKeyedEntity(MainWindow &window, const QString &keyType = QStringLiteral("int"));

// A click on the row of that name; false when the list has none.
bool clickListRow(QListWidget *list, const QString &name);
// Chooses the main and the secondary entity in the relationship dialog's
// lists, the degree and the description, and confirms; false, unconfirmed,
// when a list lacks its name. The closed dialog is left to be released.
bool answerRelationshipDialog(setSvyaz *dialog, const QString &main, const QString &secondary,
                              const QString &degree, const QString &description);
// Through the main entity's "S" handle and the relationship dialog.
svyaz *drawRelationship(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                        const QString &degree, const QString &description = QString());
// The same, with the participation of each end chosen by its text in the
// dialog ("необязательное", "обязательное") before the answer.
svyaz *drawRelationship(MainWindow &window, QGraphicsItem *main, QGraphicsItem *secondary,
                        const QString &degree, const QString &description,
                        const QString &mainParticipation, const QString &secondaryParticipation);

// Moves the pointer to the scene point, right-clicks there and returns the
// context menu entry with that text, or null. The menu is hidden, as a click
// on an entry hides it; the test's cleanup releases it.
QPointer<QAction> contextMenuEntry(MainWindow &window, const QPointF &scenePos,
                                   const QString &entry);

// Deletes an entity or an attribute through its context menu and answers yes
// to the question; false when the menu offered no deletion. (On an imported
// sheet the attributes of a neighbour may cover an entity's "D" handle.)
bool deleteItem(MainWindow &window, QGraphicsItem *item);

// "Новый лист" from the menu; when the sheet has unsaved changes, the question
// that follows is answered "Не сохранять".
void newSheet(MainWindow &window);

// "Сохранить схему" and "Загрузить схему" from the menu, the file dialog
// answering with `path`.
void saveScheme(MainWindow &window, const QString &path);
void loadScheme(MainWindow &window, const QString &path);

// "Сформировать код", then the button of its script window: the message the
// window shows, or what kept it from showing one, in angle brackets.
QString generateAndRun(MainWindow &window);

// "Сохранить скрипт..." of the newest script window, the file dialog answering
// with `path`; false when the button is missing or disabled.
QPushButton *scriptSaveButton(MainWindow &window);
// "Сформировать таблицы в БД" of that script window, or null.
QPushButton *scriptRunButton(QWidget *scriptWindow);
bool saveScript(MainWindow &window, const QString &path);

} // namespace DrawDriver
