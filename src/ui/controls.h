#pragma once
// Small widgets the windows are built from: pictures that take clicks and hover moves, an edit
// field that reports a click, and a band whose backgrounds follow its size; and the makers of the
// fixed windows' captions, fields and buttons and of the review dialogs' button row.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVector>
#include <initializer_list>

// A picture at its natural size, or stretched over its rectangle.
class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent, bool stretch = false);
    void SetPicture(const QPixmap& picture);  // natural size unless stretched
    // Reads a PNG file from disk on every call (nothing is cached) and shows it; on failure
    // the previous face stays and EError names the file and the system's reason.
    void LoadFromFile(const QString& path);

signals:
    void clicked();
    void mouseMoved();
    void mouseLeft();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    bool stretch_;
    bool pressed_ = false;
};

// An edit field that reports a completed mouse click.
class TClickEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A docked band; the widgets given to AddFill always cover its inside.
class TBand : public QFrame {
    Q_OBJECT
public:
    explicit TBand(QWidget* parent, int height = -1);
    void AddFill(QWidget* w);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QVector<QWidget*> fills_;
};

// A white caption drawn on the windows' dark pictures, in the font given: in a box, and wider
// than the box when the face is wider than Tahoma (never cut); or at its natural size at a point.
QLabel* NewCaption(QWidget* parent, const QString& text, const QFont& font, const QRect& box);
QLabel* NewCaption(QWidget* parent, const QString& text, const QFont& font, const QPoint& at);

// The fixed-layout windows' edit field (Tahoma 15 px) and push button (never a default button)
// at a place of their own.
QLineEdit* NewEdit(QWidget* parent, const QRect& rect);
QPushButton* NewButton(QWidget* parent, const QString& text, const QRect& rect);

// The review dialogs' row of buttons, at the right of their foot; none of them is a default button.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
