#pragma once

class QCoreApplication;

// Qt's own dialogs and buttons (file dialogs, print preview, the "Да"/"Нет"
// of a question, a text field's menu) speak Russian, as the editor does: Qt's
// Russian translations are installed into the application. False when they
// are not found; Qt's English then remains.
bool installQtTranslations(QCoreApplication &app);
