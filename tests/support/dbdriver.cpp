/*
 * Works the window's database controls through its widgets, with typed text and real mouse clicks,
 * so the application's own handlers do the work.
 */
#include "dbdriver.h"

#include "app/mainwindow.h"
#include "dialogs/login.h"
#include "ui_login.h"
#include "ui_mainwindow.h"
#include "uidriver.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace DbDriver {

login *connectThroughForm(MainWindow &window, const QString &server, const QString &user,
                          const QString &password)
{
    window.ui->action_MS_SQL_Server_2->trigger();
    // Read after the trigger, since the action may have set it; null ends the attempt before
    // anything is typed.
    login *form = window.loginForm;
    if (!form)
        return nullptr;
    UiDriver::typeInto(form->ui->lineEdit, server);
    UiDriver::typeInto(form->ui->lineEdit_2, user);
    UiDriver::typeInto(form->ui->lineEdit_3, password);
    QTest::mouseClick(form->ui->pushButton, Qt::LeftButton);
    return form;
}

void chooseDatabase(MainWindow &window, const QString &database)
{
    // An unlisted name gives index -1, which clears the selection, and the button is still
    // clicked.
    window.dbCombo->setCurrentIndex(window.dbCombo->findText(database));
    QTest::mouseClick(window.dbButton, Qt::LeftButton);
}

} // namespace DbDriver
