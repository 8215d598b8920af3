#include "work/EditorSession.h"

#include "data/Connections.h"
#include "data/Users.h"

namespace zelbor::work {

bool openEditorSession(const QString& workDatabase, Prompter& prompter) {
    if (data::OpenWorkConnection(workDatabase))
        return true;
    const data::DbError error = data::workConnection().errors().value(0);
    prompter.inform(error.description.isEmpty() ? workDatabase : error.description,
                    MessageIcon::Error);
    data::CloseWorkConnection();
    if (!data::ReleaseLock(workDatabase, data::lockstatus::importing))
        prompter.inform(editorUnlockFailed, MessageIcon::Error);
    return false;
}

void closeEditorSession(const QString& workDatabase, Prompter& prompter) {
    data::CloseWorkConnection();
    if (!data::ReleaseLock(workDatabase, data::lockstatus::importing))
        prompter.inform(editorUnlockFailed, MessageIcon::Error);
}

std::optional<QList<QStringList>> readWorkLines() {
    auto query = data::workConnection().select(QStringLiteral(
        "SELECT データ種別, 部位名, 名称１, 摘要１, 単位, RIBCコード, RIBC細目名称１ "
        "FROM 変換ワークTBL ORDER BY 第１階層１, 第２階層１, 第３階層１, "
        "第４階層１, 第５階層１, 第６階層１, 第７階層１, 第８階層１"));
    if (!query)
        return std::nullopt;
    QList<QStringList> lines;
    while (query->next()) {
        QStringList line;
        for (int column = 0; column < 7; ++column)
            line.append(query->value(column).toString());
        lines.append(line);
    }
    return lines;
}

} // namespace zelbor::work
