#pragma once

#include <QRect>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

class GridCells;

// Cells as tab-separated text, the way spreadsheets copy and paste them. Rows end
// in a line break. A field holding a tab, a line break or a leading quote is put in
// quotes, its quotes doubled; in a single column, so is one holding a semicolon.

// The texts of rect (grid coordinates; fixed cells give their text), or nothing when
// the text would be longer than maxLength, which a range of more cells than that
// always is.
std::optional<QString> RangeText(const GridCells& cells, const QRect& rect, qsizetype maxLength);

// Pasted text: rows split at line breaks (CR LF, LF or CR), fields at tabs, or at
// semicolons when the text holds no tab. With semicolons, one that ends a line ends
// its last field, as in the program's own matrix lines ("0;5;0;"). A final line
// break starts no further row. A quoted field without its closing quote runs to
// the end of the text, so reading stays linear whatever the text.
class TabularText {
public:
    // The text must outlive the table, which reads it in place.
    explicit TabularText(QStringView text);
    explicit TabularText(QString&&) = delete;

    int rowCount() const { return rows_; }
    int colCount() const { return cols_; }  // of the widest row

    using FieldVisitor = std::function<void(int row, int col, QStringView field)>;
    void forEachField(const FieldVisitor& visit) const;

private:
    QStringView text_;
    QChar separator_;
    int rows_ = 0;
    int cols_ = 0;
};
