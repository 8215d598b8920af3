#pragma once

#include "ui/SpreadGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTest>

// What a person types and clicks. Grid rows and columns count from 1.
namespace zelbor::test {

// Typing as an input method delivers it: one character at a time, any script.
inline void typeText(QWidget* target, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(target, &press);
    }
}

inline QPoint cellCenter(const ui::SpreadGrid& grid, int row, int column) {
    QTableView* view = grid.view();
    return view->visualRect(view->model()->index(row - 1, column - 1)).center();
}

inline void clickCell(const ui::SpreadGrid& grid, int row, int column) {
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCenter(grid, row, column));
}

inline void doubleClickCell(const ui::SpreadGrid& grid, int row, int column) {
    clickCell(grid, row, column);
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCenter(grid, row, column));
}

inline void clickColumnHeader(const ui::SpreadGrid& grid, int column) {
    QHeaderView* header = grid.view()->horizontalHeader();
    const QPoint point(header->sectionViewportPosition(column - 1) +
                           header->sectionSize(column - 1) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
}

} // namespace zelbor::test
