/*
 * Collects the texts the import shows, as inline constants and small functions that build a text
 * from a rounding mode, a path or a database detail. Composed texts use a bare carriage return as
 * their line break. Every detail-taking function goes through withDetail, so callers can pass an
 * empty detail without leaving a trailing break.
 */
#pragma once

#include "import/Quantity.h"

#include <QString>

// The texts the import shows, in one place for the operations and their tests.
namespace zelbor::import::messages {

inline const QString projectNotChosen = QStringLiteral("QUELMAR物件ﾌｧｲﾙが選択されていません。");
inline const QString cannotConnectProject =
    QStringLiteral("選択されたQUELMAR物件ﾌｧｲﾙに接続できません。");
inline const QString cannotOpenBreakdown =
    QStringLiteral("選択されたQUELMAR物件ﾌｧｲﾙの内訳明細を開くことができません。");
inline const QString workNameMissing = QStringLiteral("RIBC変換ﾜｰｸﾌｧｲﾙ名が入力されていません。");
// The characters listed here are only part of the message. The test itself is made by
// text::HasForbiddenNameChar and the database-name check in validWorkName, so changing this text
// does not change what is refused.
inline const QString forbiddenWorkName =
    QStringLiteral("ﾌｧｲﾙ名にｽﾍﾟｰｽ､または ! \" ' / \\ * ? . の文字が含まれています。\r"
                   "上記の文字を含まない名前に変更して下さい。");
inline const QString reservedWorkName =
    QStringLiteral("指定したRIBC変換ﾜｰｸﾌｧｲﾙ名はｼｽﾃﾑで使用しているため使用できません。\r"
                   "別の名前に変更して下さい。");
inline const QString overwriteWork =
    QStringLiteral("同一RIBC変換ﾜｰｸﾌｧｲﾙが存在します。上書きしてよろしいですか？");
// The work database of that name is what an import that did not finish left.
inline const QString overwriteIncompleteWork =
    QStringLiteral("取込が完了していないRIBC変換ﾜｰｸﾌｧｲﾙが存在します。上書きしてよろしいですか？");
inline const QString noMasterChosen =
    QStringLiteral("複合単価ﾌｧｲﾙが選択されていません。このまま実行してよろしいですか？");
inline const QString projectInUse = QStringLiteral("指定した物件ﾌｧｲﾙは他ﾕｰｻﾞｰが使用中です.");
inline const QString projectLockFailed = QStringLiteral("物件ﾌｧｲﾙのﾛｯｸに失敗しました.");
inline const QString workInUse = QStringLiteral("指定したRIBC変換ﾜｰｸﾌｧｲﾙは他ﾕｰｻﾞｰが使用中です.");
inline const QString projectUnlockFailed = QStringLiteral("物件ﾌｧｲﾙのﾛｯｸ解除に失敗しました.");
inline const QString workUnlockFailed = QStringLiteral("RIBC変換ﾜｰｸﾌｧｲﾙのﾛｯｸ解除に失敗しました.");
inline const QString continueWithWarnings =
    QStringLiteral("QUELMARﾃﾞｰﾀのﾁｪｯｸでﾜｰﾆﾝｸﾞがありますが変換処理を続行してよろしいですか。");

inline const QString checkCaption = QStringLiteral("QUELMARﾃﾞｰﾀｴﾗｰﾁｪｯｸ");
inline const QString convertCaption = QStringLiteral("QUELMARﾃﾞｰﾀ 複合単価ｺｰﾄﾞ自動設定");

inline const QString tooManySummaryLevels =
    QStringLiteral("集計階層が４階層以上ある物件が変換できません。\r"
                   "集計階層は３階層以内に変更して下さい。");
// The limits in the text are part of the message only; nothing in these functions enforces them.
inline const QString unitPriceTooLarge =
    QStringLiteral("単価が1,000,000,000を超えています。単価は-999,999,999～999,999,999の範囲内で"
                   "入力して下さい。");
inline const QString sheetParentNotLumpSum =
    QStringLiteral("別紙明細の親明細の数量､単位がを｢1式｣以外で入力されています。ﾃﾞｰﾀ変換時に"
                   "数量､単位を｢1式｣に置換します。");

// The middle word comes from roundingName, so the sentence names whichever QuantityRounding the
// conversion was asked for.
inline QString thirdDecimal(QuantityRounding rounding) {
    return QStringLiteral("数量の小数桁が3桁入力されています。ﾃﾞｰﾀ変換時に数量は小数2桁に") +
           roundingName(rounding) + QStringLiteral("します。");
}

// hostTopPath is inserted verbatim between the two fixed parts, with no separator added before the
// quoted file name.
inline QString checkWarnings(const QString& hostTopPath) {
    return QStringLiteral("QUELMARﾃﾞｰﾀのﾁｪｯｸでﾜｰﾆﾝｸﾞがあります。\rﾜｰﾆﾝｸﾞの明細は") + hostTopPath +
           QStringLiteral("の｢RIBCｴﾗｰ.CSV｣を確認して下さい。");
}

inline QString checkErrors(const QString& hostTopPath) {
    return QStringLiteral("QUELMARﾃﾞｰﾀのﾁｪｯｸでｴﾗｰがあります。\rｴﾗｰの明細は") + hostTopPath +
           QStringLiteral("の｢RIBCｴﾗｰ.CSV｣を確認して下さい。");
}

// Where the import stops for reasons the host's own texts do not cover.
inline const QString emptyBreakdown =
    QStringLiteral("選択されたQUELMAR物件ﾌｧｲﾙの内訳明細にﾃﾞｰﾀがありません。");

// An empty detail returns the text unchanged. For example, withDetail("A", "") gives "A", while
// withDetail("A", "B") gives "A\rB".
inline QString withDetail(const QString& text, const QString& detail) {
    return detail.isEmpty() ? text : text + QLatin1Char('\r') + detail;
}

inline QString cannotOpenProject(const QString& detail) {
    return withDetail(QStringLiteral("選択されたQUELMAR物件ﾌｧｲﾙを開くことができません。"), detail);
}

inline QString cannotReadBreakdown(const QString& detail) {
    return withDetail(QStringLiteral("QUELMAR物件ﾌｧｲﾙの内訳明細を読み込めません。"), detail);
}

// The check's finding when the list of findings could not be written: there is nothing to read.
inline QString checkWithoutErrorList(int level, const QString& path, const QString& detail) {
    // Level 1 picks the warnings heading and any other level the errors heading. The note that the
    // file could not be made follows on its own line, then the path, then the detail if there is
    // one.
    return withDetail((level == 1 ? QStringLiteral("QUELMARﾃﾞｰﾀのﾁｪｯｸでﾜｰﾆﾝｸﾞがあります。")
                                  : QStringLiteral("QUELMARﾃﾞｰﾀのﾁｪｯｸでｴﾗｰがあります。")) +
                          QStringLiteral("\r｢RIBCｴﾗｰ.CSV｣を作成できません。\r") + path,
                      detail);
}

inline QString cannotCreateWork(const QString& detail) {
    return withDetail(QStringLiteral("RIBC変換ﾜｰｸﾌｧｲﾙを作成できません。"), detail);
}

inline const QString conversionAbandoned =
    QStringLiteral("QUELMARﾃﾞｰﾀの変換を中止しました。RIBC変換ﾜｰｸﾌｧｲﾙは削除されました。");

} // namespace zelbor::import::messages
