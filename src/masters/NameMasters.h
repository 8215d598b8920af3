#pragma once

#include "platform/Interaction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Name masters (rows of 分類TBL), their names, and the classifications of their code prefixes.
// Statements run on masterConnection.
namespace zelbor::masters {

inline constexpr qint16 unclassifiedCode = 9999;
inline const QString unclassifiedName = QStringLiteral("分類未設定");

struct NameMaster {
    qint16 code = 0;
    QString name;
    qint16 outputOrder = 0;
    bool common = false; // R4_区分 = 1: delivered with the database, shared by everybody
};

enum class NameMasterOrder { OutputOrder, Code };

// Every name master; nullopt when the query fails.
std::optional<QList<NameMaster>> ReadNameMasters(NameMasterOrder order);

struct NameMasterSize {
    int names = 0;       // 名称TBL rows
    int conversions = 0; // 変換TBL rows
};

// The rows each name master has, by code (codes without rows are absent).
std::optional<QHash<qint16, NameMasterSize>> ReadNameMasterSizes();

// The name master whose name, without surrounding blanks, is the given one (trimmed too);
// nullopt (with the error in masterConnection) when the query fails.
std::optional<std::optional<NameMaster>> FindNameMaster(const QString& name);

// The name master with that code: an empty optional when there is none; nullopt (with the error
// in masterConnection) when the query fails.
std::optional<std::optional<NameMaster>> ReadNameMaster(qint16 code);

// "複合単価名称に ! " ... "上記の文字を含まない名前に変更して下さい。"
QString forbiddenNameMessage();
// A tab or a line break in a name would break every one-line list of the masters.
QString controlCharNameMessage();

// The chooser's choice: the code becomes the one chosen name master of the session; false,
// after the message, when another user is working on that name master.
bool ChooseNameMaster(qint16 code, Prompter& prompter);
// The same for the conversion master editor, which others editing other classifications of the
// name master do not keep out.
bool ChooseNameMasterForEditing(qint16 code, Prompter& prompter);

struct NameMasterName {
    qint16 code = 0;
    QString name; // as typed
};

// The rename window's close: checks every row (blank, forbidden characters, equal trimmed
// names) and writes every row's name in one transaction. nullopt on success; otherwise the
// index of the row whose name cell becomes active (-1 after a database error).
std::optional<int> RenameNameMasters(const QList<NameMasterName>& rows, Prompter& prompter);

// One line of the classification settings: a code prefix (first 14 characters of the RIBC
// codes) with the detail names of its first code and its classification's name.
struct CodePrefixLine {
    QString detailName1;
    QString detailName2;
    QString detailName3;
    QString classificationName; // empty when the code's classification is not in グループTBL
    QString prefix;
    QString masterName;
};

std::optional<QList<CodePrefixLine>> ReadCodePrefixLines(const QList<qint16>& masterCodes);

// The classification settings window's record (status 69 on the chosen name master).
bool TakeClassificationLock(qint16 masterCode, Prompter& prompter);
bool ReleaseClassificationLock(Prompter& prompter);

// The name shown for classification 9999: its row in グループTBL, else "分類未設定".
QString UnclassifiedName();

inline constexpr int maxPrefixesPerAssignment = 90;

// Gives the classification to every 名称TBL and 変換TBL row of the name master whose code
// begins with one of the prefixes, in one transaction. Nothing is done for no prefix; more
// than 90 are refused with the message. False when refused or on a database error.
bool AssignClassification(qint16 masterCode, const QStringList& prefixes, qint16 classificationCode,
                          Prompter& prompter);

// Returns the rows of those prefixes to classification 9999.
bool ClearClassification(qint16 masterCode, const QStringList& prefixes, Prompter& prompter);

struct Classification {
    std::optional<qint16> code; // empty cell: nullopt
    QString name;
};

std::optional<QList<Classification>> ReadClassifications();

// The classification list's check: a row with a name but no code is refused; a row with a code
// and a blank name gets the name " "; rows are sorted by code and equal codes are refused.
struct ClassificationCheck {
    bool ok = false;
    int failedRow = -1;         // index into the rows given (of a repeated code, the later row)
    QList<Classification> rows; // the rows with data, named and sorted, when ok
};
ClassificationCheck CheckClassifications(const QList<Classification>& rows, Prompter& prompter);

// Replaces グループTBL with the checked rows in one transaction, always keeping a row 9999
// (named "分類未設定" unless the rows name it). A failure keeps the old list.
bool SaveClassifications(const QList<Classification>& checkedRows, Prompter& prompter);

} // namespace zelbor::masters
