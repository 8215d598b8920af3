/*
 * Builds what the project selection window lists from the server's folders, the host's version
 * information and its user database. readDataLocations walks the data folder tree into an indented
 * list. currentDataLocation and applyDataLocation map between that list and the session's
 * serverDataFolder. readProjectList joins DATATBL projects with LOCKTBL records, and filters by
 * serverDataFolder only when the loaderVersion it receives is at least loaderVersionWithFolders.
 * The session's version-4 flag picks every folder and program name.
 */
#include "import/ProjectSelection.h"

#include "data/Connections.h"
#include "data/FolderServer.h"
#include "data/Session.h"
#include "platform/FileServices.h"
#include "platform/VersionInfo.h"
#include "text/TextUtil.h"

#include <QDateTime>
#include <algorithm>

namespace zelbor::import {

namespace {

using data::session;

// Indexed by the host's status code. hostStatusText checks the code against this array's size.
const char* const hostStatusTexts[] = {
    "ログオン",
    "ﾃﾞｰﾀﾍﾞｰｽｵｰﾌﾟﾝ(参照)",
    "集計階層編集中",
    "明細＆別紙階層編集中",
    "単価ｼﾐｭﾚｰｼｮﾝ実行中",
    "数量ｼﾐｭﾚｰｼｮﾝ実行中",
    "総額固定ｼﾐｭﾚｰｼｮﾝ実行中",
    "ｺﾋﾟｰｼﾐｭﾚｰｼｮﾝ実行中",
    "ｸﾘｱｼﾐｭﾚｰｼｮﾝ実行中",
    "再集計実行中",
    "単位替え実行中",
    "単価ﾏｽﾀ自動ｾｯﾄ実行中",
    "数量=0削除実行中",
    "複写中",
    "削除中",
    "FDD保存中",
    "FDD読込中",
    "名前の変更中",
    "退避データ復元中",
    "退避データ削除中",
    "部分マスター参照中",
    "部分マスター編集中",
    "部位マスター参照中",
    "部位マスター編集中",
    "部屋マスター参照中",
    "部屋マスター編集中",
    "集計マスター参照中",
    "集計マスター編集中",
    "単位マスター参照中",
    "単位マスター編集中",
    "単価マスター参照中",
    "単価マスター編集中",
    "規格マスター参照中",
    "規格マスター編集中",
    "タイプマスター参照中",
    "タイプマスター編集中",
    "材料マスター参照中",
    "材料マスター編集中",
    "名称マスター編集中",
    "管理情報マスター編集中",
    "番号マスター編集中",
    "鑑マスター編集中",
    "要項書マスター編集中",
    "単価マスター編集中",
    "QUELMAR標準TXT変換中",
    "RCデータ変換中",
    "鉄骨データ変換中",
    "仕上データ変換中",
    "QUELMARデータ変換中",
    "QUELMARマスター変換中",
    "BCS入出力中",
    "TDS入出力中",
    "TabLoad入出力中",
    "ユーザー設定中",
    "鑑テーブル編集中",
    "要項書テーブル編集中",
    "データベース使用ロック",
    "TXT出力中",
    "CSV出力中",
    "EXCEL出力中",
    "印刷実行中",
    "下階層印刷実行中",
    "",
    "名称･規格欄文字変換実行中",
};

// The walk gives up beyond this many folders and offers the root alone.
constexpr qsizetype maxFolders = 30000;
// A folder whose ANSI path length reaches 256 bytes is skipped together with everything below it.
constexpr qint32 maxPathBytes = 256;

// phase is appended directly after the text. It is empty for the first failure.
QString versionFailed(const QString& program, const QString& phase) {
    return program + QStringLiteral("ヴァージョン情報取得中にエラーが発生しました。") + phase;
}

// Relative to serverRoot, and ends in a backslash.
QString dataFolderName() {
    return session().isVersion4() ? QStringLiteral("ZTK4SVUN\\UN\\DATA\\")
                                  : QStringLiteral("ZTK3SVUN\\UN\\DATA\\");
}

QString withBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

// Counts backslashes from the first "DATA\" on. For example, "…DATA\A" gives 1 and "…DATA\A\B"
// gives 2. A path without "DATA\" gets 1.
int depthBelowData(const QString& folder) {
    const qsizetype data = folder.indexOf(QStringLiteral("DATA\\"));
    return data < 0 ? 1 : int(folder.mid(data).count(QLatin1Char('\\')));
}

// Every folder below the root, or nullopt when there are too many.
std::optional<QStringList> foldersBelow(const QString& root) {
    // toVisit is used as a stack through takeLast, so the walk goes depth first. Only the final
    // sort fixes the order.
    QStringList found;
    QStringList toVisit{root};
    while (!toVisit.isEmpty()) {
        const QString path = withBackslash(toVisit.takeLast());
        const platform::files::Listing listing =
            platform::files::list(path + QStringLiteral("*"), platform::files::DirectoriesOnly);
        for (const QString& entry : listing.names) {
            const QString folder = path + entry;
            if (text::AnsiLength(folder) >= maxPathBytes)
                continue;
            // Checked before each addition, so up to 30000 folders are kept and the next
            // qualifying one gives up the whole walk.
            if (found.size() >= maxFolders)
                return std::nullopt;
            toVisit.append(folder);
            found.append(folder);
        }
    }
    // Case-sensitive code-unit order. A parent always precedes its subfolders, since a path sorts
    // before any longer path it prefixes.
    std::sort(found.begin(), found.end());
    return found;
}

// Tries an ISO date-time, then the first ten characters as yyyy-MM-dd, then as yyyy/MM/dd. The
// result is empty when none of these parses.
QString formattedDate(const QVariant& value) {
    const QString text = value.toString().trimmed();
    QDate date = QDateTime::fromString(text, Qt::ISODate).date();
    if (!date.isValid())
        date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(text.left(10), QStringLiteral("yyyy/MM/dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

struct LockRow {
    QString database;
    int status = 0;
};

} // namespace

QString hostStatusText(int code) {
    if (code < 0 || code >= int(std::size(hostStatusTexts)))
        return QString();
    return QString::fromUtf8(hostStatusTexts[code]);
}

// The program's version information is only tested for a non-zero size. The loader's is read and
// its minor version returned. The phase tells which step failed, and the message names the program
// even when the loader fails.
int hostLoaderVersion(Prompter& prompter) {
    const bool v4 = session().isVersion4();
    const QString folder = session().hostTopPath + QStringLiteral("\\UN\\SYSTEM\\");
    const QString program = v4 ? QStringLiteral("QUELMAR4.EXE") : QStringLiteral("QUELMAR3.EXE");
    const QString loader = v4 ? QStringLiteral("TABLOAD4.exe") : QStringLiteral("TABLOAD3.exe");
    if (platform::versionInfoSize(folder + program) == 0) {
        prompter.inform(versionFailed(program, QString()), MessageIcon::Error);
        return 0;
    }
    const auto info =
        platform::versionInfo(folder + loader, platform::versionInfoSize(folder + loader));
    if (!info) {
        prompter.inform(versionFailed(program, QStringLiteral("Phase2")), MessageIcon::Error);
        return 0;
    }
    const auto version = platform::fixedFileVersion(*info);
    if (!version) {
        prompter.inform(versionFailed(program, QStringLiteral("Phase3")), MessageIcon::Error);
        return 0;
    }
    return version->minor();
}

QList<DataLocation> readDataLocations() {
    const QString root = session().serverRoot + dataFolderName();
    // The root's key already ends in a backslash because dataFolderName does.
    QList<DataLocation> locations{{root, QStringLiteral("DATA"), 0}};
    const auto folders = foldersBelow(root);
    if (!folders)
        return locations;
    for (const QString& folder : *folders)
        locations.append({folder + QLatin1Char('\\'), folder.section(QLatin1Char('\\'), -1),
                          depthBelowData(folder)});
    return locations;
}

// The comparison ignores case. Without a match the root, at index 0, is chosen.
qsizetype currentDataLocation(const QList<DataLocation>& locations) {
    const QString current = session().serverRoot + session().serverDataFolder;
    for (qsizetype i = 0; i < locations.size(); ++i) {
        if (locations[i].key.compare(current, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

// Keeps the key from dataFolderName on, so serverRoot + serverDataFolder rebuilds the same key for
// currentDataLocation. A key without that folder name is stored whole.
void applyDataLocation(const DataLocation& location) {
    const qsizetype data = location.key.indexOf(dataFolderName());
    session().serverDataFolder = data < 0 ? location.key : location.key.mid(data);
}

std::optional<QList<ProjectListEntry>> readProjectList(int loaderVersion, Prompter& prompter) {
    data::Connection& users = data::hostUserConnection();
    auto locks = users.select(
        QStringLiteral("SELECT b.USERNAME, a.使用状況, a.使用DB FROM LOCKTBL a, USERTBL b "
                       "WHERE b.NO = a.使用者NO"));
    if (!locks) {
        prompter.inform(QStringLiteral("使用データベース名の状況取得に失敗しました."),
                        MessageIcon::Error);
        return std::nullopt;
    }
    QList<LockRow> lockRows;
    // Column 2 is 使用DB and column 1 is 使用状況.
    while (locks->next())
        lockRows.append({locks->value(2).toString(), locks->value(1).toInt()});

    auto projects =
        users.select(QStringLiteral("SELECT 物件名, 更新日付, 物件フォルダ FROM DATATBL"));
    if (!projects) {
        prompter.inform(QStringLiteral("データベース名の取得に失敗しました."), MessageIcon::Error);
        return std::nullopt;
    }
    const bool byFolder = loaderVersion >= loaderVersionWithFolders;
    QList<ProjectListEntry> entries;
    while (projects->next()) {
        const QString name = text::TrimSpaces(projects->value(0).toString());
        // Compares 物件フォルダ with serverDataFolder, ignoring case.
        if (byFolder && projects->value(2).toString().compare(session().serverDataFolder,
                                                              Qt::CaseInsensitive) != 0)
            continue;
        const QString database = session().projectDatabase(name);
        QString status;
        // Every lock row is scanned and the last match wins. The database names are compared
        // case-sensitively, and with no match the status stays empty.
        for (const LockRow& lock : lockRows) {
            if (lock.database == database)
                status = hostStatusText(lock.status);
        }
        entries.append({name, formattedDate(projects->value(1)), status});
    }
    return entries;
}

bool isValidProjectName(const QString& projectName) {
    return !text::isBlank(projectName) &&
           data::isValidDatabaseName(session().projectDatabase(projectName));
}

} // namespace zelbor::import
