/*
 * Builds the postal code search window: a keyword box and search button over a grid of results,
 * with a strip below for the data's source and the confirm button. A search commits any unfinished
 * Hangul syllable, asks the directory for the dong name and replaces the grid's rows in one reset.
 * Confirming copies the current row's code and address into the entry dialog Form2 and hides the
 * window. ShowBeside places the window once and ties it to Form2 while that dialog is open; the
 * context menu's import refreshes the source line.
 */
#include "zipcode.h"

#include "add.h"
#include "start.h"
#include "forms.h"
#include "ui/fonts.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/hangul.h"
#include "ui/hangul_input.h"
#include "ui/pictures.h"
#include "ui/placement.h"
#include "ui/string_grid.h"
#include "ui/zip_grid_model.h"
#include "zipcode_import.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

// ---- The search window ---------------------------------------------------------------------

TForm5::TForm5() : TFixedDialog(QSize(419, 472))
{
    setWindowTitle(QStringLiteral("우편번호 검색"));
    setFont(TahomaPx(11));

    grid = new TStringGrid(this);
    // The grid fills the band between the top panel, which ends at 105, and the bottom panel,
    // which starts at 402.
    grid->setGeometry(0, 105, 419, 297);
    // Replaces the grid's extended selection; the confirm button reads the current row, not the
    // selection.
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    model = new ZipGridModel(grid);
    grid->setModel(model);
    grid->setColumnWidth(0, 28);
    grid->setColumnWidth(1, 61);
    grid->setColumnWidth(2, 53);
    // The address column takes whatever width the first three columns leave.
    grid->SetStretchedColumn(3);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 0, 419, 105);
    // Made before the controls, so that they lie above the gradient.
    Image1 = NewGradientPicture(Panel1, QRect(0, 0, 419, 105));
    Button3 = NewButton(Panel1, QStringLiteral("주소검색"), QRect(215, 53, 75, 30));
    keywordLabel = NewCaption(Panel1, QStringLiteral("동 이름으로 검색"), TahomaPx(15, true), QRect(16, 34, 120, 18));
    keyword = NewEdit(Panel1, QRect(16, 55, 193, 26));

    Panel2 = new QWidget(this);
    Panel2->setGeometry(0, 402, 419, 70);
    Image2 = NewGradientPicture(Panel2, QRect(0, 0, 419, 70));
    Button1 = NewButton(Panel2, QStringLiteral("확인"), QRect(296, 14, 105, 43));

    // Beside "확인", left of it: what the directory is. Plain text, never focused.
    sourceLine = new QLabel(Panel2);
    sourceLine->setGeometry(10, 6, 278, 58);
    sourceLine->setTextFormat(Qt::PlainText);
    sourceLine->setWordWrap(true);
    sourceLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sourceLine->setFont(TahomaPx(11));
    // White text on the gradient, set through a copy of the label's palette so that only this
    // label changes.
    QPalette white = sourceLine->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    sourceLine->setPalette(white);
    sourceLine->setForegroundRole(QPalette::WindowText);

    PopupMenu1 = new QMenu(this);
    ImportItem = PopupMenu1->addAction(QStringLiteral("우편번호 자료 가져오기…"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Both the window and the grid ask for custom menus, so a right click anywhere opens the same
    // popup.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](QWidget* on, const QPoint& pos) {
        // exec waits until the menu closes and returns the chosen action, or null when the menu is
        // dismissed, so only the import item acts.
        if (PopupMenu1->exec(on->mapToGlobal(pos)) == ImportItem)
            ImportItemClick();
    };
    ConnectGuarded(this, &QWidget::customContextMenuRequested, this,
                   [this, popup](const QPoint& pos) { popup(this, pos); });
    // The grid gives positions in its viewport's coordinates, so the mapping starts from the
    // viewport.
    ConnectGuarded(grid, &QWidget::customContextMenuRequested, this,
                   [this, popup](const QPoint& pos) { popup(grid->viewport(), pos); });

    // Tab goes from the grid to the search button, then the keyword, then the confirm button.
    setTabOrder(grid, Button3);
    setTabOrder(Button3, keyword);
    setTabOrder(keyword, Button1);
    HangulInput::AskForHangul(keyword);

    // The composition watches the keyword box, so that a search can commit a syllable still being
    // typed.
    composition = new HangulComposition(this);
    composition->Watch(keyword);

    ConnectGuarded(Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
    ConnectGuarded(keyword, &QLineEdit::returnPressed, this, &TForm5::keywordKeyPress);
    ConnectGuarded(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
}

void TForm5::ShowBeside()
{
    // Opened from the modal entry dialog, the window takes input beside it.
    if (Form2 && Form2->isVisible()) {
        // winId creates the native window, so windowHandle is not null and can take the transient
        // parent.
        winId();
        if (QWindow* window = windowHandle())
            window->setTransientParent(Form2->windowHandle());
    }
    // Already shown: the window is only brought to the front and stays where the user left it.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // Placed on the first showing only; later showings open where the window was left.
    if (!placed_) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        // Without a screen, the desktop is 1 by 1 and the monitor is empty, which leaves the
        // centred point as it is.
        const QPoint p =
            CentredOver(SplashGeometry(), size(), primary ? primary->virtualGeometry() : QRect(0, 0, 1, 1));
        move(OntoMonitor(p, size(), primary ? primary->geometry() : QRect()));
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TForm5::LeaveEntryDialog()
{
    // Ends the tie to the entry dialog.
    if (QWindow* window = windowHandle())
        window->setTransientParent(nullptr);
}

void TForm5::FormShow()
{
    // A syllable still being typed is thrown away, not committed, before the box is emptied.
    composition->DiscardAll();
    keyword->clear();
    keyword->setFocus(Qt::OtherFocusReason);
    // No rows: the grid shows its single blank row.
    model->SetRows({});
    // Hmm
    ShowSource();
}

QString TForm5::SourceText(const ZipcodeSource& source)
{
    using Kind = ZipcodeSource::Kind;
    const QString howToLoad = QStringLiteral("오른쪽 단추 > 우편번호 자료 가져오기로 우체국 자료를 불러오세요.");
    switch (source.kind) {
    case Kind::Missing: return QStringLiteral("우편번호 자료가 없습니다. ") + howToLoad;
    case Kind::Sample: return QStringLiteral("견본 자료: 우편번호가 실제와 다릅니다. ") + howToLoad;
    case Kind::KoreaPost: {
        QString text = QStringLiteral("우체국 자료");
        // A data date is preferred to file names; with three files the text names the first file
        // and the two others by their count.
        if (!source.dataDate.isEmpty())
            text += QStringLiteral(" (%1 기준)").arg(source.dataDate);
        else if (!source.files.isEmpty())
            text += QStringLiteral(" (%1%2)").arg(
                source.files.first(),
                source.files.size() > 1 ? QStringLiteral(" 외 %1개").arg(source.files.size() - 1) : QString());
        // The load time is added whenever it is known, after whichever of date or files was shown.
        if (!source.loadedAt.isEmpty())
            text += QStringLiteral(", %1에 불러옴").arg(source.loadedAt);
        return text;
    }
    default: return QStringLiteral("출처가 기록되지 않은 우편번호 자료입니다.");
    }
}

void TForm5::ShowSource()
{
    sourceLine->setText(SourceText(ZipcodeDirectory::Source()));
}

void TForm5::ImportItemClick()
{
    // The source line changes only when Run returns true.
    if (PostalImportAction::Run())
        ShowSource();
}

void TForm5::SearchByDong()
{
    // Committed first, so that the search sees the whole keyword.
    composition->CommitAll();
    ZipcodeRows rows = ZipcodeDirectory::FindByDong(keyword->text());
    // The grid changes only once the result is in.
    model->SetHeaders(
        {QStringLiteral("번호"), QStringLiteral("우편번호"), QStringLiteral("지역"), QStringLiteral("주소")});
    // The code and region columns narrow from their opening widths of 61 and 53 to 50 each.
    grid->setColumnWidth(1, 50);
    grid->setColumnWidth(2, 50);
    model->SetRows(std::move(rows));
}

void TForm5::Button3Click()
{
    SearchByDong();
}

void TForm5::keywordKeyPress()
{
    SearchByDong();
}

void TForm5::Button1Click()
{
    // Without an entry dialog there is nowhere to put the address, and the window stays open.
    if (!Form2)
        return;
    // Grid rows and Cell rows are both counted from 1 for the first result, so no shift is needed;
    // with no results this reads the blank row, whose cells are empty.
    const int r = grid->CurrentRow();
    const ZipGridModel* cells = model;
    Form2->SetZipText(cells->Cell(1, r));
    // The first address line joins the region and the rest of the address with a space; the
    // running number in column 0 is not copied.
    Form2->SetAddress1Text(cells->Cell(2, r) + QChar(u' ') + cells->Cell(3, r));
    Form2->FocusAddress2();
    hide();
}
