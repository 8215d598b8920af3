#pragma once

#include <QString>

class QWidget;

namespace zelbor::ui {

// Renders the widget (shown first when it is hidden) to a PNG file; creates the folder.
bool saveScreenshot(QWidget& widget, const QString& path);

} // namespace zelbor::ui
