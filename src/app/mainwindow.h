#pragma once

#include "model/itemref.h"
#include "model/sheetbuilder.h"
#include "model/sheethistory.h"
#include "model/textinell.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class QComboBox;
class QDialog;
class QGraphicsItem;
class QGraphicsScene;
class QLabel;
class QMenu;
class QMessageBox;
class QPrintPreviewDialog;
class QPushButton;
class QTextEdit;
class QUndoStack;
class RecoveryCopy;
class QWidget;

class CompareDialog;
class atribut;
class login;
class myscene;
class setSvyaz;
class suzhnost;
class svyaz;

namespace Ui {
class MainWindow;
}

// The editor's one window. It owns the sheet and holds the working state that
// every command shares; each user action arrives at one of its slots. Drawing
// by hand, the schema reader and the import all build through its
// SheetBuilder members.
class MainWindow : public QMainWindow, public SheetBuilder, public SheetOwner
{
    Q_OBJECT
public:
    // Construction: app/mainwindow.cpp.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The working state every command shares.
    myscene *scene;
    // The entity, attribute or relationship the next command applies to; reads
    // as null once its item is deleted.
    ItemRef currentItem;
    QPointer<atribut> newAtr;
    // Name text of the attribute built last; reads as null once it is deleted,
    // with its attribute or with the whole sheet.
    QPointer<textinell> newAtrText;
    QPointer<setSvyaz> svyazDialog;
    QPointer<svyaz> newSvyaz;
    ItemRef suzhA;
    ItemRef suzhB;
    QString scriptText;
    QPointer<QTextEdit> scriptEdit;
    QTextEdit *pendingSqlEdit;
    QPointer<QWidget> scriptWindow;
    QPushButton *suzhButton;
    QPushButton *atrButton;
    QComboBox *dbCombo;
    QMessageBox *msgBox;
    QString dbName;
    int suzhCount = 0;
    int lineCounter = 0;
    int svyazCounter = 0;
    int freeSuzhNumber = -1;
    bool suzhSelected = false;
    bool atrSelected = false;
    bool svyazSelected = false;
    bool dbImportPending = false;
    bool dbImported = false;
    bool keyMissing = false;
    // The participation chosen in the relationship dialog, for the
    // relationship its answer draws (Participation texts).
    QString nextMainParticipation;
    QString nextSecondaryParticipation;
    QLabel *statusLabel;
    QLabel *connIndicator;
    QPushButton *dbButton;
    QPointer<login> loginForm;
    // The context menu opened last; released when the next one is requested.
    QPointer<QMenu> contextMenu;
    Ui::MainWindow *ui;

    // Where "Сохранить схему" and "Загрузить схему" get their file names; unset,
    // they ask with the standard file dialogs.
    std::function<QString()> saveSchemeFileName;
    std::function<QString()> loadSchemeFileName;
    // Where "Экспорт изображения..." writes; unset, the standard dialog asks.
    std::function<QString()> exportImageFileName;
    // Where "Открыть схему..." reads; unset, the standard dialog asks.
    std::function<QString()> openSchemeFileName;

    // Every change to the diagram is a step of this stack, recorded through
    // `history` (model/sheethistory.h); its clean state is the saved sheet.
    QUndoStack *undoStack;
    SheetHistory *history;
    // The file last saved, loaded into an empty sheet or opened; empty for none.
    QString schemeFile;
    // The copy of unsaved changes kept against a crash (app/recovery.h).
    RecoveryCopy *recovery;
    // Every script window opened from this window and still open.
    QList<QPointer<QWidget>> scriptWindows;
    // Where "Сохранить скрипт..." of a script window and "Экспорт словаря
    // данных..." write; unset, the standard dialogs ask.
    std::function<QString()> saveScriptFileName;
    std::function<QString()> exportDictionaryFileName;
    // The search form and the print preview opened last; each is released
    // when it closes.
    QPointer<QDialog> findDialog;
    QPointer<QPrintPreviewDialog> printPreview;
    // The comparison with the database shown last; released when it closes.
    QPointer<CompareDialog> compareDialog;

    // Each group below is defined in the file its comment names.

    // app/mainwindow.cpp: the window, its tool bar, help, scene presses, the context menu
    // and the sheet and counters a SheetBuilder reads.
public slots:
    void on_action_4_triggered();
    void on_action_6_triggered();
    void on_action_3_triggered();
    void recivePosSuzh(QGraphicsItem *suzhpos);
    void recivePosAtr(QGraphicsItem *atrpos);
    void reciveFlagSuzhFalse();
    void customMenuRequested(QPoint pos);
    void reciveTekuzhSuzh(QGraphicsItem *item);

public:
    QGraphicsScene *sheet() const override;
    int entitiesNumbered() const override;
    void markImportPending() override;

    SheetCounters sheetCounters() const override;
    void setSheetCounters(const SheetCounters &counters) override;
    void itemsLeaving(QGraphicsItem *root) override;
    void slotsRestored(QGraphicsItem *item) override;

private:
    void buildToolBar();
    QIcon loadIcon(const QString &fileName) const;

    // app/editslots.cpp: "Правка": the selection, copying and pasting.
public slots:
    void on_action_SelectAll_triggered();
    void on_action_Copy_triggered();
    void on_action_Paste_triggered();

public:
    // Adds the entities, attributes and relationships of a copied fragment,
    // renamed where their names are taken, beside their originals; what it added.
    QList<QGraphicsItem *> pasteFragment(const QString &text);

private:
    // Escape clears the selection.
    void setUpSelection();

    // model/entityslots.cpp: entities.
public:
    suzhnost *createEntity(const QString &name, int place) override;
public slots:
    void on_action_triggered();
    void SetSuzhBut_clicked();
    void addSuzh();
    void setSuzh(suzhnost *entity, QString name);

private:
    void addNewEntity();

    // model/attributeslots.cpp: attributes.
public:
    atribut *createAttribute(QGraphicsItem *entity, const QString &name, const QString &marker,
                             const QString &type, const QString &length) override;
public slots:
    void addAtr();
    void SetAtrBut_clicked();
    void setAtr(QGraphicsItem *entity, atribut *attribute, QString name, QString marker,
                QString type, QString length);

    // model/relationshipslots.cpp: relationships and the position protocol of their lines.
public:
    svyaz *createRelationship(QGraphicsItem *main, QGraphicsItem *secondary, const QString &degree,
                              const QString &description) override;
signals:
    void sendVec(QVector<QString> names);
    void sendPosXSuzhSvyaz(int XX, int YY);
public slots:
    void addSvyaz();
    void rec2Suzh(QString aa, QString bb, QString TextSvyazi, QString TextFromUSvyaz);
    // rec2Suzh for the relationship dialog, which then places the new diamond
    // between its entities.
    void drawRelationship(QString aa, QString bb, QString TextSvyazi, QString TextFromUSvyaz);
    // rec2Suzh once the two entities are found: checks their keys and draws the
    // relationship. Readers that look entities up in bulk call it directly.
    // The relationship drawn, or null when refused.
    svyaz *joinEntities(QGraphicsItem *main, QGraphicsItem *secondary, QString degree,
                        QString description) override;
    // How the ends of the relationship the dialog's answer draws take part.
    void recParticipation(QString main, QString secondary);
    void addNewSvyaz(QString degree, QString description);
    // Opens the relationship dialog filled with this relationship.
    void editSvyaz(QGraphicsItem *relationship);
    void editCurrentSvyaz();
    void recPosSuzhSvyaz(int nom);
    // The position question of one diamond, answered to it alone; with no
    // diamond, to every relationship.
    void answerPosition(svyaz *asking, int nom);

public:
    // The change a confirmed relationship dialog asks of an existing
    // relationship, its ends already checked; the relationship it leaves.
    QGraphicsItem *changeRelationship(QGraphicsItem *relationship, QGraphicsItem *main,
                                      QGraphicsItem *secondary, const QString &degree,
                                      const QString &description);

private:
    setSvyaz *openRelationshipDialog();
    void recEditedSvyaz(QGraphicsItem *relationship, const QString &mainName,
                        const QString &secondaryName, const QString &degree,
                        const QString &description);
    QGraphicsItem *rebuildRelationship(QGraphicsItem *relationship, QGraphicsItem *main,
                                       QGraphicsItem *secondary, const QString &degree,
                                       const QString &description);
    svyaz *buildRelationship(QGraphicsItem *main, QGraphicsItem *secondary, const QString &degree,
                             const QString &description);

    // model/deletionslots.cpp: deletion.
public slots:
    void delS();
    void delSvyaz(QGraphicsItem *relationship);
    void on_action_Delete_triggered();

public:
    // Deletes these items by the rules of delS, without asking.
    void deleteItems(const QList<QGraphicsItem *> &items);

public:
    // Takes an entity (with every relationship it joins) or an attribute off
    // the sheet without asking and without queueing a statement: the
    // database already lacks it.
    void removeFromSheet(QGraphicsItem *item);

private:
    void deleteEach(const QList<QGraphicsItem *> &items);
    void takeFromSheet(QGraphicsItem *item);

    // schema/schemaslots.cpp: schema files.
public slots:
    void on_action_SaveScheme_triggered();
    void on_action_LoadScheme_triggered();

    // app/documentslots.cpp: the open file, unsaved changes, undo and redo.
public slots:
    void on_action_Save_triggered();
    void on_action_Open_triggered();
    void on_action_Undo_triggered();
    void on_action_Redo_triggered();

public:
    // Asks "Сохранить изменения в схеме?" when the sheet changed since it was
    // saved, loaded or started empty; false when the user keeps the sheet
    // ("Отмена", or a save that did not happen).
    bool mayLeaveSheet();
    // The file written or read as those entries do once a name is chosen
    // (the command line's file too); false where it could not be done whole.
    // Written, or read whole into an empty sheet, it is the sheet's own file.
    bool saveSchemeFile(const QString &fileName);
    bool loadSchemeFile(const QString &fileName);
    void updateTitle();
    // Clears the sheet without a step: for a new document.
    void clearSheet();
    // After a long step (loading, importing, arranging) the recovery copy is
    // written at once.
    void longStepDone();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpHistory();
    void updateUndoActions();

    // app/viewslots.cpp: the view (layout, zoom, search), image export, printing and
    // the positions kept beside a schema file.
public slots:
    void on_action_ExportImage_triggered();
    void on_action_ExportDictionary_triggered();
    void on_action_Print_triggered();
    void on_action_Arrange_triggered();
    void on_action_ZoomIn_triggered();
    void on_action_ZoomOut_triggered();
    void on_action_ZoomFit_triggered();
    void on_action_ZoomReset_triggered();
    void on_action_Find_triggered();
    // Centres the view on the entity whose name best matches `text` and makes
    // it the current item; false when no entity name contains it.
    bool findEntity(const QString &text);

private:
    void saveLayoutBeside(const QString &schemaFileName);
    void applyLayoutBeside(const QString &schemaFileName, const QList<QGraphicsItem *> &before);

    // db/connectionslots.cpp: the database connection.
public slots:
    void on_action_MS_SQL_Server_2_triggered();
    void on_action_MS_SQL_Server_triggered();
    void recConnect();
    void changeDB_currentTextChanged(QString name);
    void ButViborDataBase_on_clicked();

    // db/importslots.cpp: importing a database.
public slots:
    void on_action_5_triggered();

    // db/updateslots.cpp: bringing the database's changes into the diagram.
public slots:
    void on_action_UpdateFromDb_triggered();

    // ddl/compareslots.cpp: comparing the sheet with the database and the change script.
public slots:
    void on_action_CompareDb_triggered();
    // Opens a script window with the change script of the comparison's checked differences.
    void openChangeScript();

    // ddl/generatorslots.cpp: script generation and the script's file.
public slots:
    void on_action_2_triggered();

private:
    void saveShownScript(const QString &shownScript, QWidget *dialogParent);

    // ddl/executionslots.cpp: running the script on the server.
public slots:
    // Runs the script generated last.
    void ReciveTextForDB();

public:
    // Runs the statements of `script` on the connected database with the
    // progress dialog and shows the message: a generated script in the two
    // passes (executeScript), a change script statement by statement
    // (executeChangeScript).
    void runScript(const QString &script, bool changes = false);
};
