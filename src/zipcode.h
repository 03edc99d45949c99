#pragma once
#include "store/zipcode_directory.h"

#include "ui/fixed_dialog.h"

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QWidget;
class HangulComposition;
class TStringGrid;
class ZipGridModel;

// The postal code search window, shown beside the entry dialog.
class TForm5 : public TFixedDialog {
    Q_OBJECT
public:
    TForm5();

    // Shows the window non-modally; when it is shown already, only brings it to the front.
    void ShowBeside();
    // The entry dialog is being shown modally again: from now on this window is blocked like
    // every other window until it is shown from the dialog once more.
    void LeaveEntryDialog();

    // Event handlers, each run through the guard by its control.
    void FormShow() override;
    void Button3Click();     // 주소검색
    void keywordKeyPress();  // Enter in keyword
    void Button1Click();     // 확인

    void SearchByDong();
    // The bottom panel's line on where the directory's rows came from, read afresh.
    void ShowSource();
    static QString SourceText(const ZipcodeSource& source);
    void ImportItemClick();  // "우편번호 자료 가져오기…" in the context menu

    TStringGrid* grid = nullptr;
    ZipGridModel* model = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* keywordLabel = nullptr;
    QLineEdit* keyword = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* sourceLine = nullptr;  // beside "확인": where the rows came from
    QMenu* PopupMenu1 = nullptr;
    QAction* ImportItem = nullptr;

    HangulComposition* composition = nullptr;

private:
    bool placed_ = false;
};
