#include "masters/ui/MasterWindowSupport.h"

#include "ui/SpreadGrid.h"

#include <QHeaderView>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

namespace zelbor::masters {

QMenuBar* addMenuBar(QWidget& dialog) {
    auto* bar = new QMenuBar(&dialog);
    if (dialog.layout())
        dialog.layout()->setMenuBar(bar);
    return bar;
}

Progress barOnFirstStep(QProgressBar* bar, const Progress& progress) {
    bar->hide();
    Progress shown = progress;
    shown.bar = [bar = QPointer<QProgressBar>(bar), progress](int value, int maximum) {
        if (bar && bar->isHidden())
            bar->show();
        progress.setValue(value, maximum);
    };
    return shown;
}

int gridWidth(const ui::SpreadGrid& grid) {
    const QTableView* view = grid.view();
    int width = view->verticalHeader()->width() + 2 * view->frameWidth() +
                view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    for (int column = 0; column < grid.columnCount(); ++column) {
        if (!view->isColumnHidden(column))
            width += view->columnWidth(column);
    }
    return width;
}

} // namespace zelbor::masters
