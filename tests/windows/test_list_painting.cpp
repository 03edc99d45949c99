// A refresh of the main list paints it once: replacing the rows, the header's texts, the column
// widths and the current row all land in one paint of the grid, for a refresh by a category, by
// a search and of the whole book alike. Seen as the user meets it: the main window shown and
// active, the grid's viewport's paint events counted.
#include "address.h"
#include "forms.h"
#include "store/paths.h"
#include "testsupport.h"
#include "ui/string_grid.h"
#include "windowsupport.h"

#include <QComboBox>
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
        // More rows in each category than the grid shows, so that the scroll bar stays
        // whatever is listed: its coming and going is a change of the grid's width, not a
        // refresh's.
        std::vector<QStringList> rows;
        for (int i = 0; i < 120; ++i)
            rows.push_back({i % 2 ? "친구" : "회사", QStringLiteral("이름%1").arg(i), "02-1", "010-1", "06236",
                            "서울특별시 강남구", "1호"});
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
        QTest::newRow("whole book") << int(All) << QString();
        QTest::newRow("category") << int(CategoryFilter) << QStringLiteral("친구");
        QTest::newRow("search") << int(Search) << QString();
    }

    void onePaintPerRefresh()
    {
        QFETCH(int, mode);
        QFETCH(QString, category);
        Form1->RefreshList(All);
        if (!category.isEmpty()) {
            const int index = Form1->cb->findText(category);
            QVERIFY(index > 0);
            Form1->cb->setCurrentIndex(index);
            emit Form1->cb->activated(index);
        }
        PaintCounter counter(Form1->grid->viewport());
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 1, 10000);  // the list as it now stands
        for (int refresh = 1; refresh <= 3; ++refresh) {
            counter.paints = 0;
            Form1->RefreshList(mode);
            QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 1, 10000);
            // A second paint, when there is one, follows within milliseconds, from the view's
            // own timers; its absence can only be watched for, here for ample time.
            QVERIFY(!QTest::qWaitFor([&] { return counter.paints > 1; }, 300));
        }
    }
};

QTEST_MAIN(TestListPainting)
#include "test_list_painting.moc"
