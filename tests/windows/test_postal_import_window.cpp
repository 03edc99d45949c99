// Korea Post's files loaded from inside the program, on a desktop with a window manager: the
// search window's bottom line says what the directory is (the sample, or Korea Post's files with
// their date) without moving "확인"; "우편번호 자료 가져오기…" in its context menu and in the main
// list's reads a ZIP archive with CP949 names, shows its progress while the windows keep
// answering, reports, and a cancel leaves the directory in use byte for byte.
// Screenshots go to BINARY_DIR/screenshots.
#include "address.h"
#include "boxes.h"
#include "filedialogs.h"
#include "forms.h"
#include "pixels.h"
#include "processsupport.h"
#include "start.h"
#include "store/paths.h"
#include "testsupport.h"
#include "waiting.h"
#include "popupmenu.h"
#include "ui/fonts.h"
#include "ui/string_grid.h"
#include "xsession.h"
#include "ui/zip_grid_model.h"
#include "zipcode.h"
#include "zipcode_import.h"
#include "zipfixtures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace testsupport;

namespace {

const QString kRoadHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명|도로명영문|지하여부|"
                            "시작건물번호(주)|시작건물번호(부)|끝건물번호(주)|끝건물번호(부)|범위종류\r\n";

QByteArray Province(const QString& sido, const QString& zipPrefix, int rows)
{
    QString text = kRoadHeader;
    for (int i = 0; i < rows; ++i)
        text += QString("%1%2|%3||중구||||세종대로%4길||0|1|0|99|0|3\r\n")
                    .arg(zipPrefix)
                    .arg(i % 1000, 3, 10, QChar('0'))
                    .arg(sido)
                    .arg(i);
    return EncodeCp949(text);
}

void SaveShot(const QImage& image, const QString& name)
{
    QDir().mkpath(QStringLiteral(BINARY_DIR "/screenshots"));
    image.save(QStringLiteral(BINARY_DIR "/screenshots/") + name, "PNG");
}

// The whole screen as the X server shows it, window manager's frames included.
void SaveScreen(const QString& name)
{
    QDir().mkpath(QStringLiteral(BINARY_DIR "/screenshots"));
    RunProcess(QStringLiteral("import"), {"-window", "root", QStringLiteral(BINARY_DIR "/screenshots/") + name});
}

}  // namespace

class TestPostalImportWindow : public QObject {
    Q_OBJECT

public:
    TestPostalImportWindow(PrivateDesktop*, bool up) : up_(up) { }

private:
    bool up_;
    QTemporaryDir dir_;
    QList<Box> boxes_;
    QString zip_;
    QString bigZip_;
    QStringList menuTexts_;

    // Opens the context menu of widget at pos with the right button and picks the item.
    void PickFromMenu(QWidget* widget, const QString& pick)
    {
        const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
        menuTexts_ = testsupport::RightClickMenu(widget->window(), at, pick);
        QVERIFY(!menuTexts_.isEmpty());
        menuTexts_.removeAll(QString());  // the separators
    }

    // Answers the question of what to read with its first choice ("파일 고르기…").
    static void ChooseFilesWhenAsked(bool& asked)
    {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, &asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("파일 고르기…")) {
                    asked = true;
                    timer->deleteLater();
                    b->click();
                    return;
                }
        });
        timer->start();
    }

private slots:
    void initTestCase()
    {
        if (!up_)
            QSKIP("no desktop (Xvfb and openbox) could be started");
        SetExeFolder(dir_.path());
        const Run sample =
            RunProcess(QStringLiteral(BINARY_DIR "/zipimport"),
                       {"--sample", SOURCE_DIR "/data/zipcode_sample_5digit", dir_.filePath("zipcode.db")});
        QVERIFY2(sample.code == 0, qPrintable(sample.err));
        MakeBook(dir_.filePath("address.db"),
                 {{"가족", "김철수", "", "", "135-080", "서울특별시 강남구 역삼동 737", ""}});
        SetDatabasePath(dir_.filePath("address.db"));

        zip_ = dir_.filePath("20240115_도로명주소범위.zip");
        QCOMPARE(MakeCp949Zip(zip_, {{"도로명주소 범위/서울특별시.txt", Province("서울특별시", "04", 300)},
                                     {"도로명주소 범위/부산광역시.txt", Province("부산광역시", "48", 200)}}),
                 QString());
        bigZip_ = dir_.filePath("큰자료.zip");
        QCOMPARE(MakeCp949Zip(bigZip_, {{"서울특별시.txt", Province("서울특별시", "04", 400000)}}), QString());

        InstallFontSubstitutions();
        CreateForms();
        for (QTimer* t : Form3->findChildren<QTimer*>())
            t->stop();
        SetResponder([this](const Box& b) {
            boxes_ << b;
            return true;
        });
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    void cleanupTestCase()
    {
        SetResponder(nullptr);
        SetFileAnswer(nullptr);
        if (up_)
            DestroyForms();
    }

    // The sample says it is one, in white on the bottom panel, left of "확인", which stays put.
    void sampleLine()
    {
        Form5->ShowBeside();
        QVERIFY(QTest::qWaitForWindowExposed(Form5));
        QCOMPARE(Form5->sourceLine->text(), QString("견본 자료: 우편번호가 실제와 다릅니다. 오른쪽 단추 > 우편번호 "
                                                    "자료 가져오기로 우체국 자료를 불러오세요."));
        QCOMPARE(Form5->Button1->geometry(), QRect(296, 14, 105, 43));
        QCOMPARE(Form5->Panel2->geometry(), QRect(0, 402, 419, 70));
        QCOMPARE(Form5->grid->geometry(), QRect(0, 105, 419, 297));
        const QRect line = Form5->sourceLine->geometry();
        QVERIFY(line.right() < Form5->Button1->x());
        QVERIFY(Form5->Panel2->rect().contains(line));
        const QImage shot = Form5->grab().toImage();
        SaveShot(shot, "postal-source-sample.png");
        SaveScreen("postal-source-sample-screen.png");
        // The whole text is drawn: white pixels over the gradient on every line the label wraps to.
        const QRect onWindow = line.translated(Form5->Panel2->pos());
        const int white = CountPixelsNear(shot, onWindow, Qt::white);
        QVERIFY2(white > 150, qPrintable(QString::number(white)));
        QVERIFY(CountPixelsNear(shot, Form5->Button1->geometry().translated(Form5->Panel2->pos()), Qt::white) > 0);
        const QFontMetrics metrics(Form5->sourceLine->font());
        QVERIFY(metrics.boundingRect(line, Qt::TextWordWrap, Form5->sourceLine->text()).height() <= line.height());
    }

    // From the search window's menu: the ZIP is read, the report lists rows, provinces and
    // codes, and the line now names Korea Post's data and its date.
    void importFromSearchWindow()
    {
        boxes_.clear();
        SetFileAnswer([this](const FileDialogSeen&) { return QStringList{zip_}; });
        bool asked = false;
        ChooseFilesWhenAsked(asked);
        PickFromMenu(Form5->grid->viewport(), "우편번호 자료 가져오기…");
        QCOMPARE(menuTexts_, QStringList{"우편번호 자료 가져오기…"});
        QTRY_VERIFY_WITH_TIMEOUT(!boxes_.isEmpty(), 60000);
        QVERIFY(asked);
        QVERIFY2(boxes_.last().text.startsWith("우편번호 자료를 가져왔습니다.\n\n행: 500개 (원본 500행)\n시도: 2곳\n"),
                 qPrintable(boxes_.last().text));
        QVERIFY2(boxes_.last().text.contains("자료 기준일: 2024-01-15"), qPrintable(boxes_.last().text));
        QTRY_VERIFY2(Form5->sourceLine->text().startsWith("우체국 자료 (2024-01-15 기준), "),
                     qPrintable(Form5->sourceLine->text()));
        QVERIFY(Form5->sourceLine->text().endsWith("에 불러옴"));
        testsupport::HandleQueuedEvents();  // the line's new text laid out and painted before the shots
        SaveShot(Form5->grab().toImage(), "postal-source-koreapost.png");
        SaveScreen("postal-source-koreapost-screen.png");
        Form5->keyword->setText("세종대로12길");
        QTest::mouseClick(Form5->Button3, Qt::LeftButton);
        QCOMPARE(Form5->model->Cell(1, 1), QString("04012"));
        Form5->hide();
    }

    // From the main list's menu, beside 가져오기/내보내기; cancelled half-way by the progress
    // dialog's button: the directory is what it was, byte for byte, and the windows answered.
    void cancelFromMainList()
    {
        const QString target = dir_.filePath("zipcode.db");
        const QByteArray before = ReadFile(target);
        const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
        boxes_.clear();
        SetFileAnswer([this](const FileDialogSeen&) { return QStringList{bigZip_}; });
        bool asked = false;
        ChooseFilesWhenAsked(asked);
        QStringList progressTexts;
        bool cancelled = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            const auto dialogs = QApplication::topLevelWidgets();
            for (QWidget* w : dialogs)
                if (auto* d = qobject_cast<PostalImportDialog*>(w); d && d->isVisible()) {
                    const QString rows = d->rowsLabel->text();
                    if (progressTexts.isEmpty() || progressTexts.last() != rows)
                        progressTexts << rows;
                    if (!cancelled && progressTexts.size() >= 3) {
                        SaveShot(d->grab().toImage(), "postal-import-progress.png");
                        cancelled = true;
                        QTest::mouseClick(d->cancelButton, Qt::LeftButton);
                    }
                }
        });
        watch.start();
        PickFromMenu(Form1->grid->viewport(), "우편번호 자료 가져오기…");
        QCOMPARE(menuTexts_,
                 (QStringList{"가져오기…", "내보내기…", "전화번호 정리…", "중복 정리…", "우편번호 자료 가져오기…",
                              "우편번호 새로 찾기…", "백업에서 되돌리기…", "동기화 설정…", "지금 동기화\tF5"}));
        QTRY_VERIFY_WITH_TIMEOUT(!boxes_.isEmpty(), 120000);
        watch.stop();
        QVERIFY(cancelled);
        QCOMPARE(boxes_.last().text, QString("가져오기를 취소했습니다. 지금의 우편번호 자료는 그대로입니다."));
        QVERIFY2(progressTexts.size() >= 3, qPrintable(progressTexts.join(", ")));  // the rows went on counting
        QCOMPARE(ReadFile(target), before);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), files);
    }

    // A damaged archive: a Korean error naming it, the directory untouched.
    void damagedArchive()
    {
        const QString target = dir_.filePath("zipcode.db");
        const QByteArray before = ReadFile(target);
        const QString damaged = dir_.filePath("망가진.zip");
        WriteFile(damaged, ReadFile(zip_).left(300));
        boxes_.clear();
        SetFileAnswer([&](const FileDialogSeen&) { return QStringList{damaged}; });
        bool asked = false;
        ChooseFilesWhenAsked(asked);
        PickFromMenu(Form1->grid->viewport(), "우편번호 자료 가져오기…");
        QTRY_VERIFY_WITH_TIMEOUT(!boxes_.isEmpty(), 60000);
        QCOMPARE(boxes_.last().kind, Box::Error);
        QVERIFY2(boxes_.last().text.startsWith(
                     "우편번호 자료를 가져오지 못했습니다. 지금의 자료는 그대로입니다.\n압축 파일 " + damaged),
                 qPrintable(boxes_.last().text));
        QVERIFY2(boxes_.last().text.contains("손상"), qPrintable(boxes_.last().text));
        QCOMPARE(ReadFile(target), before);
    }

    // Rows that cannot be read are listed in the report with their file, line and reason, in
    // Korean; a file that is no directory file stops the import with a Korean reason.
    void rejectedRowsAndUnreadableFilesInKorean()
    {
        const QString rejects = dir_.filePath("20240115_거부.zip");
        QCOMPARE(
            MakeCp949Zip(rejects, {{"범위/서울특별시.txt",
                                    EncodeCp949(kRoadHeader + "04000|서울특별시||중구||||세종대로||0|1|0|99|0|3\r\n"
                                                              "0400|서울특별시||중구||||세종대로||0|1|0|99|0|3\r\n"
                                                              "04001|서울특별시||중구||||세종대로||0|1|0|99|0|9\r\n"
                                                              "04002|서울특별시||중구\r\n")}}),
            QString());
        const QString unreadable = dir_.filePath("20240115_머리글.zip");
        QCOMPARE(MakeCp949Zip(unreadable,
                              {{"서울특별시.txt", EncodeCp949("우편번호|시도|주소\r\n04000|서울특별시|중구\r\n")}}),
                 QString());
        const auto importFrom = [&](const QString& source) {
            boxes_.clear();
            SetFileAnswer([source](const FileDialogSeen&) { return QStringList{source}; });
            bool asked = false;
            ChooseFilesWhenAsked(asked);
            PickFromMenu(Form1->grid->viewport(), "우편번호 자료 가져오기…");
            QTRY_VERIFY_WITH_TIMEOUT(!boxes_.isEmpty(), 60000);
            QVERIFY(asked);
        };
        importFrom(rejects);
        const QString shown = rejects + ": 범위/서울특별시.txt";
        QCOMPARE(boxes_.last().text.section("\n", -4),
                 QString("읽지 못한 행: 3개\n"
                         "  %1 3번째 줄: 우편번호 \"0400\": 다섯 자리 숫자여야 합니다\n"
                         "  %1 4번째 줄: 범위종류 \"9\": 0, 1, 2, 3 가운데 하나여야 합니다\n"
                         "  %1 5번째 줄: 칸 수가 맞지 않습니다(15칸이어야 하는데 4칸입니다)")
                     .arg(shown));

        const QString target = dir_.filePath("zipcode.db");
        const QByteArray before = ReadFile(target);
        importFrom(unreadable);
        QCOMPARE(boxes_.last().kind, Box::Error);
        QCOMPARE(
            boxes_.last().text,
            QString("우편번호 자료를 가져오지 못했습니다. 지금의 자료는 그대로입니다.\n%1: 서울특별시.txt: 1번째 줄: "
                    "머리글 줄에 GUGUN (시군구), 읍면, 도로명, 지하여부, 건물번호본번, 건물번호부번, 시군구용건물명 "
                    "열이 없습니다(가장 가까운 형식: 지역별 주소 DB(건물))")
                .arg(unreadable));
        QCOMPARE(ReadFile(target), before);
    }
};

int main(int argc, char** argv)
{
    PrivateDesktop desktop;
    return RunOnDesktop<TestPostalImportWindow>(desktop, PrivateDesktop::Input::NoBus,
                                                std::vector<char*>(argv, argv + argc));
}

#include "test_postal_import_window.moc"
