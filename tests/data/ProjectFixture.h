/*
 * Lets a test build a small breakdown tree through summary, detail and sheet calls, then write it
 * out as a project database. Rows stay in the tree until write(), so operator[] can change their
 * fields first. execute() then alters the written database to set up cases the builder cannot
 * express.
 */
#pragma once

#include "data/Project.h"
#include "data/Session.h"
#include "data/samples/ProjectBuilder.h"

#include <QString>
#include <gtest/gtest.h>

namespace zelbor::test {

// A small project built in a test: rows are added under their parent at a 出力順, named by
// their 部位名, then written to the test server as "C30_テスト物件".
class ProjectFixture {
public:
    using Node = data::samples::BreakdownTree::Node;
    // Parent to pass for rows on the first level.
    static constexpr Node top = data::samples::BreakdownTree::top;

    // The three builders differ only in the kind letter they store: "S", "M" or "B".
    Node summary(Node parent, qint16 position, const char* partName) {
        return add(parent, position, partName, "S");
    }
    Node detail(Node parent, qint16 position, const char* partName) {
        return add(parent, position, partName, "M");
    }
    Node sheet(Node parent, qint16 position, const char* partName) {
        return add(parent, position, partName, "B");
    }
    // The reference points into the tree, so edits count only if made before write().
    data::BreakdownRow& operator[](Node node) { return tree.row(node); }

    QString database() const { return data::session().projectDatabase(name); }

    // Call this after every row has been added. The ASSERTs here return only from this helper, not
    // from the calling test.
    void write() {
        QString error;
        const auto folder = data::samples::dataFolderFor();
        ASSERT_TRUE(data::samples::createProjectDatabase(name, *folder, &error))
            << error.toStdString();
        data::Connection project;
        ASSERT_TRUE(project.open(data::session().serverName, database()));
        ASSERT_TRUE(data::samples::writeBreakdown(project, tree.rows(), &error))
            << error.toStdString();
    }

    // Runs a statement on the written project database.
    void execute(const QString& sql) {
        data::Connection project;
        ASSERT_TRUE(project.open(data::session().serverName, database()));
        ASSERT_TRUE(project.execute(sql)) << sql.toStdString();
    }

    // Changing this before write() puts a second project on the same server, because database()
    // derives its name from it.
    QString name = QStringLiteral("テスト物件");
    data::samples::BreakdownTree tree;

private:
    Node add(Node parent, qint16 position, const char* partName, const char* kind) {
        data::BreakdownRow row;
        row.partName = QString::fromUtf8(partName);
        row.kind = QString::fromUtf8(kind);
        // Every row built this way gets record attribute "M".
        row.recordAttribute = QStringLiteral("M");
        return tree.add(parent, position, row);
    }
};

} // namespace zelbor::test
