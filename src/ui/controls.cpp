/*
 * Builds the small widgets and the widget makers the windows share. TImage turns a left press and
 * release into clicked and passes on hover moves and leaving; TClickEdit reports a left release
 * inside a line edit. TBand keeps every widget given to AddFill stretched over its contents
 * rectangle and lowered beneath its other children. The free functions create parented captions,
 * edits and buttons at fixed geometry, and ButtonRow lays buttons out right-aligned.
 */
#include "ui/controls.h"

#include "store/errors.h"
#include "ui/fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>

TImage::TImage(QWidget* parent, bool stretch) : QLabel(parent), stretch_(stretch)
{
    // A stretched picture scales to the label's size; otherwise SetPicture sizes the label to the
    // picture instead.
    setScaledContents(stretch);
    setMouseTracking(true);  // moves without a pressed button, for the hover faces
    setFocusPolicy(Qt::NoFocus);
}

void TImage::SetPicture(const QPixmap& picture)
{
    setPixmap(picture);
    // A null picture leaves the label's size as it was.
    if (!stretch_ && !picture.isNull())
        resize(picture.size());
}

void TImage::LoadFromFile(const QString& path)
{
    // The message names the file by its absolute, cleaned path, so a relative path shows where it
    // was looked for.
    const QString shown = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(QStringLiteral("Cannot open file \"%1\". %2").arg(shown, file.errorString()));
    QPixmap picture;
    // Only PNG data is accepted; anything else throws here, before SetPicture, so the current face
    // stays.
    if (!picture.loadFromData(file.readAll(), "PNG"))
        throw EError(QStringLiteral("Cannot read the picture in \"%1\"").arg(shown));
    SetPicture(picture);
}

void TImage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressed_ = true;
    e->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs the left press and the left release both on this image: a release after
    // dragging off the rectangle emits nothing. The test reads pressed_ before it is cleared.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        pressed_ = false;
    // The event is accepted so it does not travel on to the parent.
    e->accept();
    if (click)
        emit clicked();
}

void TImage::mouseMoveEvent(QMouseEvent* e)
{
    QLabel::mouseMoveEvent(e);
    emit mouseMoved();
}

void TImage::leaveEvent(QEvent* e)
{
    QLabel::leaveEvent(e);
    emit mouseLeft();
}

void TClickEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    // No press is tracked here: the base handling runs first, then any left release inside the
    // field is reported.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

TBand::TBand(QWidget* parent, int height) : QFrame(parent)
{
    // A negative height leaves the band's height to its layout.
    if (height >= 0)
        setFixedHeight(height);
}

void TBand::AddFill(QWidget* w)
{
    fills_.append(w);
    // The fill is sized now and lowered behind the band's other children; resizeEvent keeps it
    // sized afterwards.
    w->setGeometry(contentsRect());
    w->lower();
}

void TBand::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    for (QWidget* w : fills_)
        w->setGeometry(contentsRect());
}

namespace {

QLabel* WhiteLabel(QWidget* parent, const QString& text, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    return label;
}

}  // namespace

QLabel* NewCaption(QWidget* parent, const QString& text, const QFont& font, const QRect& box)
{
    QLabel* label = WhiteLabel(parent, text, font);
    label->setGeometry(box);
    // A caption wider than the box grows to its size hint at the box's height, so the text is
    // never cut; narrower text keeps the box's width.
    if (label->sizeHint().width() > box.width())
        label->resize(label->sizeHint().width(), box.height());
    return label;
}

QLabel* NewCaption(QWidget* parent, const QString& text, const QFont& font, const QPoint& at)
{
    QLabel* label = WhiteLabel(parent, text, font);
    label->move(at);
    // adjustSize runs after the move, so the label keeps its point and takes its natural size.
    label->adjustSize();
    return label;
}

QLineEdit* NewEdit(QWidget* parent, const QRect& rect)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(rect);
    edit->setFont(TahomaPx(15));
    return edit;
}

QPushButton* NewButton(QWidget* parent, const QString& text, const QRect& rect)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(rect);
    // No default button: Enter has no window-wide effect.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch comes first and pushes the buttons to the right. The layout has no parent: the
    // caller must put it into a layout or a widget, which then owns it.
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}
