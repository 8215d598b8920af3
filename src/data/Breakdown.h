#pragma once

#include "data/Money.h"

#include <QString>
#include <array>

// One row of a project's breakdown statement (内訳明細) in memory, and the hierarchy keys that
// place it in the tree.
namespace zelbor::data {

// A level code followed by eight path numbers. A row's own key is (階層コード１, 第１階層１ …
// 第８階層１); its parent key is (階層コード２, 第１階層２ … 第７階層２, 出力順).
struct HierarchyKey {
    static constexpr int depth = 8;

    quint8 level = 0;
    std::array<qint16, depth> path{};

    // The own key of a row one level below this one, numbered `number` among its siblings.
    HierarchyKey child(qint16 number) const;
    // The parent key that a row with this own key gives its children placed at `position`.
    HierarchyKey childrenParentKey(quint8 childLevel, qint16 position = 0) const;

    bool operator==(const HierarchyKey&) const = default;
};

// 数量n … 掲載頁n: one of the three quantity and price sets.
struct PriceSet {
    Money quantity;              // 数量
    quint8 decimals = 0;         // 小数表現
    quint8 unitCode = 0;         // 単位コード
    QString unit;                // 単位
    QString unitPriceCaption;    // 単価上
    Money unitPrice;             // 単価
    QString amountCaption;       // 金額上
    Money amount;                // 金額
    QString sourceCategory;      // 単種目
    QString sourceAccount;       // 単科目
    QString sourcePart;          // 単部位
    QString sourceMaterial;      // 単材料
    QString sourceSpecification; // 単摘要
    quint8 adoptedClass = 0;     // 採用単区分
    QString publishedMonth;      // 掲載年月
    QString publishedPage;       // 掲載頁

    bool operator==(const PriceSet&) const = default;
};

// Ｓ単価対象n, Ｓ元単価n, Ｓ単価掛率n (and the same for 数量).
struct SummaryRate {
    quint8 target = 0;
    quint8 source = 0;
    Money rate;

    bool operator==(const SummaryRate&) const = default;
};

struct BreakdownRow {
    bool filled = false; // the slot state of the level buffer

    HierarchyKey ownKey;      // 階層コード１, 第１階層１ … 第８階層１
    HierarchyKey parentKey;   // 階層コード２, 第１階層２ … 第７階層２, 出力順
    quint8 childLevel = 0;    // 下階層区分
    QString childKind;        // 下階層データ種別
    QString kind;             // データ種別: "S", "M" or "B"
    QString recordAttribute;  // レコード属性: "M", "C", "S" or "T"
    QString pageBreak;        // 改頁属性
    QString unnumbered;       // 番無属性
    quint8 detailType = 0;    // 明細タイプ
    quint8 numberingCode = 0; // 番号コード
    QString partName;         // 部位名
    QString nameUpper;        // 名称上
    QString nameLower;        // 名称下
    QString specUpper;        // 摘要上
    QString specLower;        // 摘要下
    std::array<PriceSet, 3> sets;
    QString remarksUpper;      // 備考上
    QString remarksLower;      // 備考下
    QString totalBefore;       // 計表現前
    QString totalAfter;        // 計表現後
    quint8 dependentLines = 0; // 従属行数
    Money sheetDenominator;    // 別紙分母
    quint8 sheetDenominatorDecimals = 0;
    std::array<SummaryRate, 3> priceRates;     // Ｓ単価…
    std::array<SummaryRate, 3> quantityRates;  // Ｓ数量…
    QString itemCode;                          // 種目コード
    QString accountCode;                       // 科目コード
    QString partCode;                          // 部位コード
    QString materialCode;                      // 材料コード
    QString specificationCode;                 // 摘要コード
    QString summaryCode;                       // 集計コード
    QString insideOutside;                     // 内外区分
    QString listCode;                          // リストコード
    std::array<QString, 3> userCodes;          // Ｕコード１ … ３
    QString memberLarge;                       // 部材大コード
    QString memberMiddle;                      // 部材中コード
    QString memberSmall;                       // 部材小コード
    QString memberFine;                        // 部材細コード
    QString memberBranch;                      // 部材枝コード
    quint8 calculationPattern = 0;             // 計算パターン
    quint8 costItemCode = 0;                   // 費目コード
    Money standardLabourQuantity;              // 基準人工数量
    std::array<Money, 3> labourQuantities;     // 人工数量１ … ３
    qint16 firstLine = 0;                      // 開始行
    qint16 lastLine = 0;                       // 終了行
    std::array<Money, 3> lineRates;            // 行掛率１ … ３
    qint16 assessmentCode = 0;                 // 査定コード
    std::array<Money, 3> standardLabourPrices; // 基準人工単価１ … ３
    std::array<qint16, 3> contractorCodes{};   // 業者コード１ … ３
    quint8 equalDivision = 0;                  // 均等割
    quint8 printZero = 0;                      // ゼロ印字
    quint8 sheetTitleKind = 0;                 // 別紙タイトル種別
    QString sheetTitle;                        // 別紙タイトル

    qint16 position() const { return parentKey.path[HierarchyKey::depth - 1]; } // 出力順
    void setPosition(qint16 position) { parentKey.path[HierarchyKey::depth - 1] = position; }

    bool operator==(const BreakdownRow&) const = default;
};

// Calls `field` on every column of the row, in the order of breakdownColumns(): one call per
// column with a quint8, qint16, Money or QString lvalue (const when the row is const).
template <typename Row, typename Field> void forEachColumn(Row& row, Field&& field) {
    auto key = [&](auto& k, int numbers) {
        field(k.level);
        for (int i = 0; i < numbers; ++i)
            field(k.path[i]);
    };
    key(row.ownKey, HierarchyKey::depth);
    key(row.parentKey, HierarchyKey::depth); // the eighth number is 出力順
    field(row.childLevel);
    field(row.childKind);
    field(row.kind);
    field(row.recordAttribute);
    field(row.pageBreak);
    field(row.unnumbered);
    field(row.detailType);
    field(row.numberingCode);
    field(row.partName);
    field(row.nameUpper);
    field(row.nameLower);
    field(row.specUpper);
    field(row.specLower);
    for (auto& set : row.sets) {
        field(set.quantity);
        field(set.decimals);
        field(set.unitCode);
        field(set.unit);
        field(set.unitPriceCaption);
        field(set.unitPrice);
        field(set.amountCaption);
        field(set.amount);
        field(set.sourceCategory);
        field(set.sourceAccount);
        field(set.sourcePart);
        field(set.sourceMaterial);
        field(set.sourceSpecification);
        field(set.adoptedClass);
        field(set.publishedMonth);
        field(set.publishedPage);
    }
    field(row.remarksUpper);
    field(row.remarksLower);
    field(row.totalBefore);
    field(row.totalAfter);
    field(row.dependentLines);
    field(row.sheetDenominator);
    field(row.sheetDenominatorDecimals);
    for (auto* rates : {&row.priceRates, &row.quantityRates}) {
        for (auto& rate : *rates) {
            field(rate.target);
            field(rate.source);
            field(rate.rate);
        }
    }
    field(row.itemCode);
    field(row.accountCode);
    field(row.partCode);
    field(row.materialCode);
    field(row.specificationCode);
    field(row.summaryCode);
    field(row.insideOutside);
    field(row.listCode);
    for (auto& code : row.userCodes)
        field(code);
    field(row.memberLarge);
    field(row.memberMiddle);
    field(row.memberSmall);
    field(row.memberFine);
    field(row.memberBranch);
    field(row.calculationPattern);
    field(row.costItemCode);
    field(row.standardLabourQuantity);
    for (auto& quantity : row.labourQuantities)
        field(quantity);
    field(row.firstLine);
    field(row.lastLine);
    for (auto& rate : row.lineRates)
        field(rate);
    field(row.assessmentCode);
    for (auto& price : row.standardLabourPrices)
        field(price);
    for (auto& code : row.contractorCodes)
        field(code);
    field(row.equalDivision);
    field(row.printZero);
    field(row.sheetTitleKind);
    field(row.sheetTitle);
}

} // namespace zelbor::data
