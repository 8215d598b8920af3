#include "platform/xls/Workbook.h"

namespace zelbor::platform::xls {
namespace {

QString describe(WorkbookError error) {
    switch (error) {
    case WorkbookError::None:
        return QString();
    case WorkbookError::FileError:
        break;
    case WorkbookError::NotAWorkbook:
        return QStringLiteral("ブックの形式が正しくありません。");
    case WorkbookError::Encrypted:
        return QStringLiteral("パスワードで保護されたブックは読めません。");
    case WorkbookError::OldFormat:
        return QStringLiteral("古い形式のブックは読めません。.xls (BIFF8) か .xlsx の形式で保存し"
                              "直して下さい。");
    case WorkbookError::NotAWorksheet:
        return QStringLiteral("グラフまたはマクロのシートで、セルを読めません。");
    case WorkbookError::TooLarge:
        return QStringLiteral("ファイルが大きすぎて読めません。");
    case WorkbookError::NoSuchSheet:
        return QStringLiteral("シートが見つかりません。");
    case WorkbookError::OutOfRange:
        return QStringLiteral("セルの位置がシートの範囲を超えています。");
    case WorkbookError::InvalidValue:
        return QStringLiteral("セルに書けない値です。");
    case WorkbookError::CellIsAnchor:
        return QStringLiteral("共有された数式のセルは書き換えられません。");
    }
    return QStringLiteral("ファイルの操作に失敗しました。");
}

} // namespace

QString describe(const WorkbookStatus& status) {
    if (status.ok())
        return QString();
    const QString kind = status.error == WorkbookError::FileError
                             ? platform::describe(status.fileError)
                             : describe(status.error);
    return status.detail.isEmpty() ? kind : kind + QStringLiteral(" (") + status.detail + u')';
}

} // namespace zelbor::platform::xls
