// A refresh of the main list paints it once: replacing the rows, the header's texts, the column
// widths and the current row all land in one paint of the grid, for a refresh by a category, by
// a search and of the whole book alike, and also when the refresh makes the scroll bar appear
// or go, which changes the width of the stretched column. Seen as the user meets it: the main
// window shown and active, the grid's viewport's paint events counted.
#include "address.h"
#include "forms.h"
#include "store/paths.h"
#include "testsupport.h"
#include "ui/string_grid.h"
#include "windowsupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

namespace {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

class TestListPainting : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QDir().mkpath(dir_.filePath("app"));
        SetExeFolder(dir_.filePath("app"));
        SetDatabasePath(BookFilePath());
        // More rows in two categories than the grid shows, and a third category of a few rows
        // that fit without the scroll bar.
        std::vector<QStringList> rows;
        for (int i = 0; i < 120; ++i)
            rows.push_back({i % 2 ? "친구" : "회사", QStringLiteral("이름%1").arg(i), "02-1", "010-1", "06236",
                            "서울특별시 강남구", "1호"});
        for (int i = 0; i < 3; ++i)
            rows.push_back(
                {"가족", QStringLiteral("가족%1").arg(i), "02-1", "010-1", "06236", "서울특별시 강남구", "1호"});
        testsupport::MakeBook(BookFilePath(), rows);
        QVERIFY(testsupport::OpenProgramWindows());
    }
    void cleanupTestCase()
    {
        testsupport::CloseProgramWindows();
        SetDatabasePath(QString());
        SetExeFolder(QString());
    }

    void onePaintPerRefresh_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("category");
        // The category listed before each refresh, which is then the user's pick of `category`;
        // empty: the refreshes follow one another.
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("scrollBar");  // shown after the refresh
        QTest::newRow("whole book") << int(All) << QString() << QString() << true;
        QTest::newRow("category") << int(CategoryFilter) << QStringLiteral("친구") << QString() << true;
        QTest::newRow("search") << int(Search) << QString() << QString() << true;
        QTest::newRow("scroll bar disappears")
            << int(CategoryFilter) << QStringLiteral("가족") << QStringLiteral("전체") << false;
        QTest::newRow("scroll bar appears")
            << int(CategoryFilter) << QStringLiteral("전체") << QStringLiteral("가족") << true;
    }

    void onePaintPerRefresh()
    {
        QFETCH(int, mode);
        QFETCH(QString, category);
        QFETCH(QString, from);
        QFETCH(bool, scrollBar);
        Form1->RefreshList(All);
        if (!category.isEmpty() && from.isEmpty())
            QVERIFY(Pick(category) > 0);
        PaintCounter counter(Form1->grid->viewport());
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 1, 10000);  // the list as it now stands
        for (int refresh = 1; refresh <= 3; ++refresh) {
            if (!from.isEmpty()) {
                QVERIFY(Pick(from) >= 0);
                QVERIFY(Settle(counter));
                QCOMPARE(Form1->grid->verticalScrollBar()->isVisible(), !scrollBar);
            }
            counter.paints = 0;
            if (from.isEmpty())
                Form1->RefreshList(mode);
            else
                QVERIFY(Pick(category) >= 0);
            QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 1, 10000);
            // A second paint, when there is one, follows within milliseconds, from the view's
            // own timers; its absence can only be watched for, here for ample time.
            QVERIFY(!QTest::qWaitFor([&] { return counter.paints > 1; }, 300));
            // The columns as they were, the stretched one reaching the viewport's right edge.
            QCOMPARE(Form1->grid->verticalScrollBar()->isVisible(), scrollBar);
            QCOMPARE(Form1->grid->horizontalHeader()->length(), Form1->grid->viewport()->width());
        }
    }

private:
    // The user's pick of a category in the box, which lists it; the category's place in the
    // box, -1 when it is not there.
    static int Pick(const QString& category)
    {
        const int index = Form1->cb->findText(category);
        if (index >= 0) {
            Form1->cb->setCurrentIndex(index);
            emit Form1->cb->activated(index);
        }
        return index;
    }

    // Waits for the list's paints to end: the first, and any that follow it closely.
    static bool Settle(PaintCounter& counter)
    {
        counter.paints = 0;
        if (!QTest::qWaitFor([&] { return counter.paints >= 1; }, 10000))
            return false;
        int seen = 0;
        do
            seen = counter.paints;
        while (QTest::qWaitFor([&] { return counter.paints > seen; }, 300));
        return true;
    }
};

QTEST_MAIN(TestListPainting)
#include "test_list_painting.moc"
