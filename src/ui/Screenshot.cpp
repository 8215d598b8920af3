/*
 * Saves a PNG picture of a widget, showing it briefly if hidden, and returns false when the folder
 * cannot be made or the file cannot be written.
 */
#include "ui/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace zelbor::ui {

bool saveScreenshot(QWidget& widget, const QString& path) {
    const bool wasHidden = !widget.isVisible();
    if (wasHidden)
        widget.show();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    if (wasHidden)
        widget.hide();
    return QDir().mkpath(QFileInfo(path).absolutePath()) && picture.save(path, "PNG");
}

} // namespace zelbor::ui
