#pragma once

#include <QByteArray>

class MainWindow;

// Adds the diagram of ".ermdb" bytes to the window's sheet through the same
// creation slots as drawing by hand. Records that the writer never produces
// are skipped. Nothing on the sheet is cleared and no counter is reset.
void readSchema(MainWindow &window, const QByteArray &bytes);
