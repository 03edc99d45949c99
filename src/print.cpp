/*
 * Drives the print preview of address labels and envelopes. TForm4 owns the options, the printer,
 * the preview window and the preview's PrintJob. PreviewLabelsOf opens a LabelPreviewWindow and
 * runs a local event loop until that window closes, so the call returns only after the preview is
 * gone. PrintOptionsPanel, docked in that window, hands every edit to TForm4::SetOptions, which
 * clamps the options, saves them to QSettings and rebuilds the page model through ShowPages. The
 * PageView then paints each page through a callback when it comes into view. Printing makes a
 * separate PrintJob run, paints it to the QPrinter, and then rebuilds the preview's job.
 */
#include "print.h"

#include "address.h"
#include "forms.h"
#include "report/label_painter.h"
#include "ui/guard.h"
#include "ui/page_view.h"
#include "ui/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QHBoxLayout>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The save dialog offers a single PDF filter and proposes the given file name.
QString AskWithFileDialog(QWidget* owner, const QString& suggested)
{
    return Messages::AskSaveFile(QStringLiteral("PDF 파일로 저장"), {{QStringLiteral("PDF"), QStringLiteral("pdf")}},
                                 suggested, nullptr, owner);
}

// The fallback path names one of Qt's preview-dialog images, built from the picture name, e.g.
// "printer" gives printer-24.png.
QIcon PreviewIcon(const char* theme, const char* picture)
{
    // Qt's own preview pictures, unless the desktop theme has its icon.
    return QIcon::fromTheme(QString::fromLatin1(theme),
                            QIcon(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-24.png")
                                      .arg(QString::fromLatin1(picture))));
}

}  // namespace

// The preview's options beside its pages: labels or envelopes, the start label, the printer's
// offset, the ticked rows, the envelope's size, honorific and sender. Every change is handed to
// the owner at once, which makes the pages again.
class PrintOptionsPanel : public QWidget {
public:
    // Every widget starts from the owner's current options, and each gets an object name through
    // Named so it can be found by name.
    PrintOptionsPanel(QWidget* parent, TForm4* owner, bool anyTicked)
        : QWidget(parent), owner_(owner), anyTicked_(anyTicked)
    {
        setObjectName(QStringLiteral("printOptions"));
        auto* form = new QFormLayout(this);
        const report::PrintOptions& o = owner->Options();

        kind_ = Named(new QComboBox(this), "kind");
        kind_->addItems({QStringLiteral("주소 라벨"), QStringLiteral("봉투 인쇄")});
        kind_->setCurrentIndex(o.envelopes ? 1 : 0);
        form->addRow(QStringLiteral("종류"), kind_);

        start_ = Named(new QSpinBox(this), "start");
        // The start label runs from 1 to the number of labels on one sheet.
        start_->setRange(1, report::PrintOptions::kLabelsPerSheet);
        start_->setValue(o.startLabel);
        // Without keyboard tracking, valueChanged fires only when the entry is committed. Typing
        // "12" therefore makes the pages once, not once for 1 and again for 12.
        start_->setKeyboardTracking(false);
        start_->setToolTip(QStringLiteral("첫 장에서 인쇄를 시작할 라벨 (1–16, 왼쪽 위부터 가로로)"));
        form->addRow(QStringLiteral("시작 위치"), start_);

        // Both offsets range from -kMaxOffsetMm to +kMaxOffsetMm in tenths of a millimetre (see
        // Millimetres).
        offsetX_ = Offset("offsetX", o.offsetXMm, QStringLiteral("인쇄가 오른쪽으로 옮겨집니다 (음수는 왼쪽)"));
        offsetY_ = Offset("offsetY", o.offsetYMm, QStringLiteral("인쇄가 아래로 옮겨집니다 (음수는 위)"));
        QWidget* const offsets = AcrossAndDown(offsetX_, offsetY_);
        form->addRow(QStringLiteral("용지 맞춤"), offsets);

        ticked_ = Named(new QCheckBox(QStringLiteral("체크한 항목만"), this), "tickedOnly");
        ticked_->setChecked(o.tickedOnly);
        ticked_->setVisible(anyTicked);  // with nothing ticked there is nothing to choose
        form->addRow(ticked_);

        calibration_ = Named(new QPushButton(QStringLiteral("맞춤 확인 인쇄"), this), "calibration");
        calibration_->setToolTip(QStringLiteral("라벨 16칸의 테두리를 한 장 인쇄합니다. 라벨 용지에 겹쳐 "
                                                "빛에 비춰 보고 용지 맞춤을 고치십시오."));
        form->addRow(calibration_);

        size_ = Named(new QComboBox(this), "envelopeSize");
        size_->addItems({QStringLiteral("소형 규격봉투 (220 × 105 mm)"), QStringLiteral("직접 입력")});
        // Only exactly 220 × 105 counts as the standard envelope; any other stored size opens on
        // "직접 입력".
        const bool standard = o.envelopeWidthMm == 220 && o.envelopeHeightMm == 105;
        size_->setCurrentIndex(standard ? 0 : 1);
        form->addRow(QStringLiteral("봉투 크기"), size_);
        width_ =
            Millimetres("envelopeWidth", o.envelopeWidthMm, report::kMinEnvelopeWidthMm, report::kMaxEnvelopeWidthMm);
        height_ = Millimetres("envelopeHeight", o.envelopeHeightMm, report::kMinEnvelopeHeightMm,
                              report::kMaxEnvelopeHeightMm);
        QWidget* const sizes = AcrossAndDown(width_, height_);
        form->addRow(QString(), sizes);

        honorific_ = Named(new QComboBox(this), "honorific");
        honorific_->addItems(report::Honorifics());
        // Only the third honorific in the list gets a tooltip.
        honorific_->setItemData(2, QStringLiteral("회사·단체에 보낼 때"), Qt::ToolTipRole);
        honorific_->setCurrentText(o.honorific);
        form->addRow(QStringLiteral("경칭"), honorific_);

        senderName_ = Text("senderName", o.sender.name);
        senderAddress_ = Text("senderAddress", o.sender.address);
        senderZip_ = Text("senderZip", o.sender.zip);
        form->addRow(QStringLiteral("보내는 사람"), senderName_);
        form->addRow(QStringLiteral("주소"), senderAddress_);
        form->addRow(QStringLiteral("우편번호"), senderZip_);

        // These groups let ShowKind hide whole form rows, labels included, for the kind that is
        // not chosen.
        labelRows_ = {start_, offsets, calibration_};
        envelopeRows_ = {size_, sizes, honorific_, senderName_, senderAddress_, senderZip_};
        // The rows are shown or hidden once before any signal is connected, so the panel opens
        // matching the loaded kind.
        ShowKind();

        const auto changed = [this] { Changed(); };
        ConnectGuarded(kind_, &QComboBox::currentIndexChanged, this, changed);
        ConnectGuarded(start_, &QSpinBox::valueChanged, this, changed);
        ConnectGuarded(offsetX_, &QDoubleSpinBox::valueChanged, this, changed);
        ConnectGuarded(offsetY_, &QDoubleSpinBox::valueChanged, this, changed);
        ConnectGuarded(ticked_, &QCheckBox::toggled, this, changed);
        // Picking the standard size resets width and height with their signals blocked. The result
        // is one Changed call instead of three, and the pages are made once.
        ConnectGuarded(size_, &QComboBox::currentIndexChanged, this, [this] {
            if (size_->currentIndex() == 0) {
                const QSignalBlocker a(width_), b(height_);
                width_->setValue(220);
                height_->setValue(105);
            }
            Changed();
        });
        ConnectGuarded(width_, &QDoubleSpinBox::valueChanged, this, changed);
        ConnectGuarded(height_, &QDoubleSpinBox::valueChanged, this, changed);
        ConnectGuarded(honorific_, &QComboBox::currentIndexChanged, this, changed);
        // The text fields report on editingFinished, so the pages are made again once per edit,
        // not on every keystroke.
        for (QLineEdit* e : {senderName_, senderAddress_, senderZip_})
            ConnectGuarded(e, &QLineEdit::editingFinished, this, changed);
        ConnectGuarded(calibration_, &QPushButton::clicked, this, [owner] { owner->PrintCalibration(); });
    }

private:
    // One row of the form: "가로" and its box, then "세로" and its box.
    QWidget* AcrossAndDown(QWidget* across, QWidget* down)
    {
        auto* pair = new QWidget(this);
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("가로"), pair));
        row->addWidget(across);
        row->addWidget(new QLabel(QStringLiteral("세로"), pair));
        row->addWidget(down);
        return pair;
    }

    template <class W> W* Named(W* w, const char* name)
    {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    QDoubleSpinBox* Offset(const char* name, double value, const QString& tip)
    {
        QDoubleSpinBox* box =
            Millimetres(name, value, -report::PrintOptions::kMaxOffsetMm, report::PrintOptions::kMaxOffsetMm);
        box->setToolTip(tip);
        return box;
    }

    QDoubleSpinBox* Millimetres(const char* name, double value, double low, double high)
    {
        auto* box = Named(new QDoubleSpinBox(this), name);
        box->setRange(low, high);
        box->setDecimals(1);
        box->setSingleStep(0.1);
        box->setSuffix(QStringLiteral(" mm"));
        box->setKeyboardTracking(false);
        box->setValue(value);
        return box;
    }

    QLineEdit* Text(const char* name, const QString& value)
    {
        auto* edit = Named(new QLineEdit(value, this), name);
        edit->setMinimumWidth(220);
        return edit;
    }

    void ShowKind()
    {
        // The layout is the QFormLayout that the constructor installed on this widget.
        auto* form = static_cast<QFormLayout*>(layout());
        const bool envelopes = kind_->currentIndex() == 1;
        for (QWidget* w : labelRows_)
            form->setRowVisible(w, !envelopes);
        for (QWidget* w : envelopeRows_)
            form->setRowVisible(w, envelopes);
        // Width and height can be edited only when "직접 입력" is chosen.
        const bool own = size_->currentIndex() == 1;
        width_->setEnabled(own);
        height_->setEnabled(own);
    }

    // Starts from the owner's current options, so any field this panel does not show keeps its
    // value.
    void Changed()
    {
        ShowKind();
        report::PrintOptions o = owner_->Options();
        o.envelopes = kind_->currentIndex() == 1;
        o.startLabel = start_->value();
        o.offsetXMm = offsetX_->value();
        o.offsetYMm = offsetY_->value();
        // When the checkbox is hidden, tickedOnly keeps the value that was loaded from the
        // settings.
        if (anyTicked_)
            o.tickedOnly = ticked_->isChecked();
        o.envelopeWidthMm = width_->value();
        o.envelopeHeightMm = height_->value();
        o.honorific = honorific_->currentText();
        o.sender = {senderName_->text().trimmed(), senderAddress_->text().trimmed(), senderZip_->text().trimmed()};
        // editingFinished also fires without an edit, so an unchanged set of options is dropped
        // here. That spares a save and a rebuild of the pages.
        if (!(o == owner_->Options()))
            owner_->SetOptions(o);
    }

    TForm4* owner_;
    bool anyTicked_;
    QComboBox* kind_;
    QSpinBox* start_;
    QDoubleSpinBox* offsetX_;
    QDoubleSpinBox* offsetY_;
    QCheckBox* ticked_;
    QPushButton* calibration_;
    QComboBox* size_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QComboBox* honorific_;
    QLineEdit* senderName_;
    QLineEdit* senderAddress_;
    QLineEdit* senderZip_;
    std::vector<QWidget*> labelRows_, envelopeRows_;
};

// The print preview: pages, zoom, printer set-up and printing, around Qt's preview widget.
class LabelPreviewWindow : public QMainWindow {
public:
    // The preview draws its pages in the central PageView, shows the options panel docked on the
    // left and puts the commands on a toolbar.
    LabelPreviewWindow(TForm4* owner, bool anyTicked) : preview_(new PageView(this))
    {
        setWindowTitle(QStringLiteral("라벨 미리보기"));
        // Closing this window never counts toward quitting the application.
        setAttribute(Qt::WA_QuitOnClose, false);
        setCentralWidget(preview_);
        auto* options = new QDockWidget(QStringLiteral("인쇄 설정"), this);
        options->setObjectName(QStringLiteral("printOptionsDock"));
        // The options dock cannot be closed, moved or floated away.
        options->setFeatures(QDockWidget::NoDockWidgetFeatures);
        options->setWidget(new PrintOptionsPanel(options, owner, anyTicked));
        addDockWidget(Qt::LeftDockWidgetArea, options);
        preview_->setObjectName(QStringLiteral("sheets"));

        QToolBar* bar = addToolBar(QStringLiteral("미리보기"));
        bar->setMovable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Each action's body runs through ConnectGuarded. The action is returned so that a
        // shortcut can be attached to it.
        const auto add = [&](const char* name, const QString& text, const QIcon& icon, auto body) {
            QAction* a = bar->addAction(icon, text);
            a->setObjectName(QString::fromLatin1(name));
            ConnectGuarded(a, &QAction::triggered, this, [body] { body(); });
            return a;
        };
        add("fitWidth", QStringLiteral("너비 맞춤"), PreviewIcon("zoom-fit-width", "zoom-fit-width"),
            [this] { preview_->fitToWidth(); });
        add("fitPage", QStringLiteral("쪽 맞춤"), PreviewIcon("zoom-fit-best", "zoom-fit-page"),
            [this] { preview_->fitInView(); });
        add("zoomIn", QStringLiteral("확대"), PreviewIcon("zoom-in", "zoom-in"), [this] {
            preview_->zoomIn();
        })->setShortcut(QKeySequence::ZoomIn);
        add("zoomOut", QStringLiteral("축소"), PreviewIcon("zoom-out", "zoom-out"), [this] {
            preview_->zoomOut();
        })->setShortcut(QKeySequence::ZoomOut);
        bar->addSeparator();
        add("firstPage", QStringLiteral("처음"), PreviewIcon("go-first", "go-first"),
            [this] { preview_->setCurrentPage(1); });
        add("previousPage", QStringLiteral("이전"), PreviewIcon("go-previous", "go-previous"), [this] {
            preview_->setCurrentPage(preview_->currentPage() - 1);
        })->setShortcut(QKeySequence::MoveToPreviousPage);
        page_ = new QSpinBox(bar);
        page_->setObjectName(QStringLiteral("page"));
        // The page box moves the view only when its entry is committed, not for each digit typed.
        page_->setKeyboardTracking(false);
        bar->addWidget(page_);
        pages_ = new QLabel(bar);
        pages_->setObjectName(QStringLiteral("pages"));
        bar->addWidget(pages_);
        add("nextPage", QStringLiteral("다음"), PreviewIcon("go-next", "go-next"), [this] {
            preview_->setCurrentPage(preview_->currentPage() + 1);
        })->setShortcut(QKeySequence::MoveToNextPage);
        add("lastPage", QStringLiteral("마지막"), PreviewIcon("go-last", "go-last"),
            [this] { preview_->setCurrentPage(preview_->pageCount()); });
        bar->addSeparator();
        add("singlePage", QStringLiteral("한 쪽"), PreviewIcon("view-pages-single", "view-pages-single"),
            [this] { preview_->setSinglePageViewMode(); });
        add("allPages", QStringLiteral("모든 쪽"), PreviewIcon("view-pages-overview", "view-pages-overview"),
            [this] { preview_->setAllPagesViewMode(); });
        bar->addSeparator();
        add("printerSetup", QStringLiteral("프린터 설정"), PreviewIcon("document-page-setup", "page-setup"),
            [owner] { owner->SetUpPrinter(); });
        add("print", QStringLiteral("인쇄"), PreviewIcon("document-print", "printer"), [owner] {
            owner->PrintFromPreview();
        })->setShortcut(QKeySequence::Print);
        // Escape closes the window like the close button, which ends the loop in PreviewLabelsOf.
        add("close", QStringLiteral("닫기"), style()->standardIcon(QStyle::SP_DialogCloseButton), [this] {
            close();
        })->setShortcut(Qt::Key_Escape);

        // The spin box drives the view, and the view's page changes update the box.
        ConnectGuarded(page_, &QSpinBox::valueChanged, this, [this](int page) { preview_->setCurrentPage(page); });
        ConnectGuarded(preview_, &PageView::currentPageChanged, this, [this] { ShowPageNumbers(); });
    }

    PageView* Preview() const { return preview_; }

    void ShowPageNumbers()
    {
        // The box's signals are blocked so that setting its value here does not echo back into
        // setCurrentPage.
        const QSignalBlocker quiet(page_);
        // With no pages the range is 0–0; with 3 pages it is 1–3.
        page_->setRange(preview_->pageCount() > 0 ? 1 : 0, preview_->pageCount());
        page_->setValue(preview_->currentPage());
        pages_->setText(QStringLiteral(" / %1 ").arg(preview_->pageCount()));
    }
    // PreviewLabelsOf sets this to quit its event loop.
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The callback runs only when the close was accepted.
        QMainWindow::closeEvent(event);
        if (event->isAccepted() && OnClosed)
            OnClosed();
    }

private:
    PageView* preview_;
    QSpinBox* page_ = nullptr;
    QLabel* pages_ = nullptr;
};

TForm4::TForm4() = default;

TForm4::~TForm4() = default;

namespace {

QSettings PrintSettings()
{
    // The user's own, beside the other desktop programs' settings (~/.config/addressbook/).
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("addressbook"),
                     QStringLiteral("labels"));
}

}  // namespace

// A key that is missing falls back to the value of a default PrintOptions; the three sender fields
// fall back to empty. Clamped then brings stored values back into their allowed ranges.
report::PrintOptions TForm4::LoadOptions()
{
    const QSettings s = PrintSettings();
    report::PrintOptions o;
    o.startLabel = s.value(QStringLiteral("start"), o.startLabel).toInt();
    o.offsetXMm = s.value(QStringLiteral("offsetX"), o.offsetXMm).toDouble();
    o.offsetYMm = s.value(QStringLiteral("offsetY"), o.offsetYMm).toDouble();
    o.tickedOnly = s.value(QStringLiteral("tickedOnly"), o.tickedOnly).toBool();
    o.envelopes = s.value(QStringLiteral("envelopes"), o.envelopes).toBool();
    o.envelopeWidthMm = s.value(QStringLiteral("envelopeWidth"), o.envelopeWidthMm).toDouble();
    o.envelopeHeightMm = s.value(QStringLiteral("envelopeHeight"), o.envelopeHeightMm).toDouble();
    o.honorific = s.value(QStringLiteral("honorific"), o.honorific).toString();
    o.sender.name = s.value(QStringLiteral("senderName")).toString();
    o.sender.address = s.value(QStringLiteral("senderAddress")).toString();
    o.sender.zip = s.value(QStringLiteral("senderZip")).toString();
    return o.Clamped();
}

// The keys match LoadOptions one for one.
void TForm4::SaveOptions(const report::PrintOptions& options)
{
    QSettings s = PrintSettings();
    s.setValue(QStringLiteral("start"), options.startLabel);
    s.setValue(QStringLiteral("offsetX"), options.offsetXMm);
    s.setValue(QStringLiteral("offsetY"), options.offsetYMm);
    s.setValue(QStringLiteral("tickedOnly"), options.tickedOnly);
    s.setValue(QStringLiteral("envelopes"), options.envelopes);
    s.setValue(QStringLiteral("envelopeWidth"), options.envelopeWidthMm);
    s.setValue(QStringLiteral("envelopeHeight"), options.envelopeHeightMm);
    s.setValue(QStringLiteral("honorific"), options.honorific);
    s.setValue(QStringLiteral("senderName"), options.sender.name);
    s.setValue(QStringLiteral("senderAddress"), options.sender.address);
    s.setValue(QStringLiteral("senderZip"), options.sender.zip);
}

// Every change is clamped and saved at once. With no list being previewed there is nothing to
// rebuild.
void TForm4::SetOptions(const report::PrintOptions& options)
{
    options_ = options.Clamped();
    SaveOptions(options_);
    if (!source_)
        return;
    ShowPages();
}

// Does nothing when there is no Form1.
void TForm4::PreviewLabels()
{
    if (Form1)
        PreviewLabelsOf(Form1->List());
}

void TForm4::PreviewLabelsOf(const LabelSource& source)
{
    if (preview_) {
        // Already open: a second preview would only wait inside the first one's loop.
        preview_->setWindowState((preview_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    // Reset's destructor runs on every way out of this function, exceptions included. It drops the
    // window and the job, and clears source_ so it never outlives the list.
    struct Reset {
        TForm4* form;
        ~Reset()
        {
            form->preview_.reset();
            form->previewJob_.reset();
            form->source_ = nullptr;
        }
    } reset{this};

    source_ = &source;
    options_ = LoadOptions();
    // Whether any row is ticked decides if the "체크한 항목만" box is shown.
    preview_ = std::make_unique<LabelPreviewWindow>(this, TickedRows::AnyTicked(source));
    // The page model exists before the window is shown, so the first paint has pages.
    ShowPages();
    QEventLoop loop;
    // The loop is captured by reference; it lives until exec returns below.
    preview_->OnClosed = [&loop] { loop.quit(); };
    // The restored size, most of the screen, centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // This is the normal geometry under the maximised state: 90% of the available area,
        // centred. Example: 1920 × 1040 gives 1728 × 936.
        QRect restored(QPoint(), area.size() * 0.9);
        restored.moveCenter(area.center());
        preview_->setGeometry(restored);
    }
    preview_->showMaximized();  // paints the pages in view
    // If the window did not become visible, exec would wait for a close that never comes.
    if (preview_->isVisible())
        loop.exec();
}

// The preview's pages for the options of this moment: counted at once, each made and painted when
// it comes into view, none kept.
void TForm4::ShowPages()
{
    // A new job replaces the old one each time, bound to the current options and to the source.
    previewJob_ = std::make_unique<report::PrintJob>(options_, &qr);
    previewJob_->Use(*source_);
    if (!preview_)
        return;
    const report::PageSetup& page = previewJob_->Page();
    // The callback reads previewJob_ when it paints, so it always uses the job of this moment,
    // never the one that was current when it was set.
    preview_->Preview()->SetPages(previewJob_->PageCount(), QSizeF(page.paperWidthMm, page.paperLengthMm),
                                  [this](QPainter& painter, int index, double dotsPerMm) {
                                      const report::ReportPage sheet = previewJob_->MakePage(index);
                                      // Fonts are sized for the view's own resolution; the zoom scales it all.
                                      const double atOne = painter.device()->logicalDpiX() / 25.4;
                                      painter.scale(dotsPerMm / atOne, dotsPerMm / atOne);
                                      pagePainter_.Paint(painter, sheet, atOne, atOne);
                                  });
    preview_->ShowPageNumbers();
}

// Made only on first use and kept afterwards, so the set-up chosen in SetUpPrinter carries over to
// later previews.
QPrinter& TForm4::Printer()
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(QStringLiteral("주소 라벨"));
        printer_->setCopyCount(1);
        printer_->setPrintRange(QPrinter::AllPages);
        printer_->setDuplex(QPrinter::DuplexNone);
        report::ApplyPageSetup(*printer_, qr.Page);
    }
    return *printer_;
}

// Without a list being previewed nothing is printed.
void TForm4::PaintRequested(QPrinter* printer)
{
    if (!source_)
        return;
    struct Again {
        TForm4* form;
        // The print's run used the report too: the preview takes it back, with the list and ticks
        // of this moment.
        ~Again() { form->ShowPages(); }
    } again{this};
    // This is a full run over the whole list, separate from the preview's page-at-a-time job.
    report::PrintJob job(options_, &qr);
    const report::ReportDocument run = job.Run(*source_);
    // Error messages name the output file when printing to one, otherwise the printer.
    const QString target = printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName();
    report::PaintPages(run, job.Page(), *printer, QStringLiteral("라벨을 인쇄하지 못했습니다 (%1)").arg(target));
}

bool TForm4::ChooseOutput(QPrinter& printer)
{
    // Real printers need no file name.
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return true;
    // The dialog opens where the user keeps files (or last chose one), never in the program
    // folder, and adds .pdf to a name typed without it.
    const QString suggested = printer.outputFileName().isEmpty() ? QStringLiteral("labels.pdf")
                                                                 : QFileInfo(printer.outputFileName()).fileName();
    QString name = AskWithFileDialog(preview_.get(), suggested);
    if (name.isEmpty())
        return false;
    // Example: "labels" becomes "labels.pdf"; "labels.txt" is kept as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pdf");
    printer.setOutputFileName(name);
    return true;
}

void TForm4::PrintFromPreview()
{
    // Prints only while a preview is open and the user did not cancel the file dialog.
    Guard([&] {
        if (!preview_ || !ChooseOutput(Printer()))
            return;
        PaintRequested(&Printer());
    });
}

void TForm4::PrintCalibration()
{
    Guard([&] {
        if (!preview_ || !ChooseOutput(Printer()))
            return;
        QPrinter& printer = Printer();
        // The calibration sheet needs only the options, not the report or the list.
        const report::PrintJob job(options_);
        const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        report::PaintPages(job.CalibrationSheet(), job.SheetPage(), printer,
                           QStringLiteral("맞춤 확인 쪽을 인쇄하지 못했습니다 (%1)").arg(target));
    });
}

void TForm4::SetUpPrinter()
{
    Guard([&] {
        // The dialog edits the shared printer, so whatever is chosen here applies to the next
        // print.
        QPrintDialog dialog(&Printer(), preview_.get());
        dialog.setWindowTitle(QStringLiteral("프린터 설정"));
        dialog.exec();
    });
}
