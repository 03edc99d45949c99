#pragma once
// The postal search's grid: the rows of the last search, numbered from 1, with their code, their
// province and the rest of the address as one text.
#include "store/zipcode_directory.h"
#include "ui/string_grid_model.h"

#include <QStringList>

class ZipGridModel : public StringGridModel {
    Q_OBJECT
public:
    explicit ZipGridModel(QObject* parent) : StringGridModel(4, parent) { }

    void SetHeaders(const QStringList& headers);
    void SetRows(ZipcodeRows rows);  // none: one blank data row

protected:
    int DataRows() const override { return int(rows_.size()); }
    QString Text(int column, int modelRow) const override;
    QString Header(int column) const override { return headers_[column]; }

private:
    QStringList headers_{QString(), QString(), QString(), QString()};
    ZipcodeRows rows_;
};
