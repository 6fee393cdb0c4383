#pragma once

#include <QString>

// The version history shown by "О программе...", newest first.
QString versionHistoryHtml();
