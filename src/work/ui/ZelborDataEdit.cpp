#include "work/ui/ZelborDataEdit.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "ui/BusyCursor.h"
#include "ui/Colors.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "work/EditorSession.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelbor::work {

namespace {

struct Column {
    const char* header;
    double width;
};
const Column columns[] = {{"種別", 4}, {"部位", 9.5},  {"名称", 22},    {"摘要", 22},
                          {"単位", 5}, {"ｺｰﾄﾞ", 11.7}, {"細目名称", 17}};
constexpr int codeColumn = 6;

} // namespace

ZelborDataEdit* ZelborDataEdit::Display(const QString& workDatabaseName) {
    if (!openEditorSession(workDatabaseName, ui::messages()))
        return nullptr;
    auto* editor = new ZelborDataEdit(workDatabaseName);
    editor->show();
    return editor;
}

ZelborDataEdit::ZelborDataEdit(const QString& workDatabaseName) : workDatabase_(workDatabaseName) {
    setObjectName(QStringLiteral("ZelborDataEdit"));
    setWindowTitle(QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ編集"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* name = new QLabel(workDatabase_.mid(data::names::programPrefix.size()));
    name->setObjectName(QStringLiteral("lblWorkName"));
    vaSpread1_ = new ui::SpreadGrid;
    vaSpread1_->setObjectName(QStringLiteral("vaSpread1"));
    vaSpread1_->setColumnCount(int(std::size(columns)));
    for (int c = 0; c < int(std::size(columns)); ++c) {
        vaSpread1_->setColumnHeader(c + 1, QString::fromUtf8(columns[c].header));
        vaSpread1_->setColumnWidth(c + 1, columns[c].width);
    }
    vaSpread1_->setLocked(ui::CellBlock::everything(), true);
    auto* cmdExit = new QPushButton(QStringLiteral("終了"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    auto* heading = new QHBoxLayout;
    heading->addWidget(new QLabel(QStringLiteral("変換ﾜｰｸﾌｧｲﾙ：")));
    heading->addWidget(name, 1);
    heading->addWidget(cmdExit);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(heading);
    layout->addWidget(vaSpread1_, 1);
    setCentralWidget(central);
    resize(900, 600);
    fillGrid();
}

void ZelborDataEdit::fillGrid() {
    ui::BusyCursor busy;
    const auto lines = readWorkLines();
    if (!lines) {
        data::ReportDatabaseErrors(data::workConnection());
        return;
    }
    vaSpread1_->setRedraw(false);
    vaSpread1_->setRowCount(int(lines->size()));
    for (int row = 1; row <= int(lines->size()); ++row) {
        const QStringList& line = (*lines)[row - 1];
        for (int c = 0; c < line.size(); ++c)
            vaSpread1_->setText(row, c + 1, line[c]);
        if (line.value(0) != QLatin1String("M") && line.value(0) != QLatin1String("B"))
            continue;
        const bool hasCode = !line.value(codeColumn - 1).trimmed().isEmpty();
        vaSpread1_->setBackground(
            ui::CellBlock{row, codeColumn, row, codeColumn + 1},
            ui::colorFromBgr(hasCode ? ui::kLightYellowBgr : ui::kLightGreenBgr));
    }
    vaSpread1_->setRedraw(true);
}

void ZelborDataEdit::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        closeEditorSession(workDatabase_, ui::messages());
    }
    event->accept();
}

} // namespace zelbor::work
