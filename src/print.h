#pragma once
#include "report/label_painter.h"
#include "report/label_report.h"
#include "report/print_job.h"

#include <QString>
#include <QWidget>
#include <memory>

class QPrinter;
class QTimer;
class LabelPreviewWindow;

// Holder of the label report; never shown itself.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    TForm4();
    ~TForm4() override;

    // Labels of the main window's current list in a print preview; returns when it closes.
    void PreviewLabels();
    // The same for any list; it must outlive the preview.
    void PreviewLabelsOf(const LabelSource& source);

    report::LabelReport qr;

    // The printer that the preview shows and prints on; its set-up persists between previews.
    QPrinter& Printer();

    // The preview's commands.
    void PrintFromPreview();  // a new run against the list of this moment, sent to the printer
    // (without a printer: to a PDF file the user names in a file dialog; cancelling it cancels)
    void PrintCalibration();  // the outlines of the sheet's labels, with the offset, to the printer
    void SetUpPrinter();      // the printer set-up dialog

    // The preview's options, remembered for the user between runs; changing them makes the
    // preview's pages again.
    const report::PrintOptions& Options() const { return options_; }
    void SetOptions(const report::PrintOptions& options);

    static report::PrintOptions LoadOptions();
    static void SaveOptions(const report::PrintOptions& options);

private:
    void PaintRequested(QPrinter* printer);
    void ShowPages();
    bool ChooseOutput(QPrinter& printer);  // false: the user cancelled the file dialog

    report::PrintOptions options_;
    // The preview's page model over the list; it makes the pages in view, one at a time.
    std::unique_ptr<report::PrintJob> previewJob_;
    report::PagePainter pagePainter_;

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<LabelPreviewWindow> preview_;
    const LabelSource* source_ = nullptr;
};
