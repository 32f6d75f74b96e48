#pragma once

#include <QAbstractScrollArea>
#include <QHash>

#include <functional>

class QColor;
class QLabel;

namespace softdesk {

// A vertical list of the contact book whose row widgets are made only for
// the rows in view (and a few around them) and dropped when they leave it,
// so a list of ten thousand entries costs what a screenful costs. Rows have
// one height; one row at a time may be taller (an open tray). Thin rules
// lie between the rows.
class ContactBookListWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget*(int index, QWidget* parent)>;

    explicit ContactBookListWidget(int rowHeight, RowFactory factory, QWidget* parent = nullptr);

    // Shows `rowCount` rows; the scroll position stays where it was (as far
    // as the new rows reach). A made row is kept when `unchanged` says it
    // shows the same as before (a page appended, a filter that keeps the
    // row in its place); every other row is made anew.
    void reset(int rowCount, const std::function<bool(int index)>& unchanged = {});
    // Makes the widget of one row anew (its content changed).
    void rebuildRow(int index);
    int rowCount() const { return _rowCount; }
    int rowHeight() const { return _rowHeight; }
    // The row `index` is `height` high (-1: none is taller).
    void setTallRow(int index, int height);
    int tallRow() const { return _tallRow; }

    // The widget of a row while it is made (else null).
    QWidget* rowWidget(int index) const { return _built.value(index, nullptr); }
    int builtRowCount() const { return int(_built.size()); }
    // The row's place in the content (not moved by the scroll position).
    QRect rowRect(int index) const;
    void scrollToRow(int index);
    void scrollToEnd();

signals:
    // The user's scrolling reached the very end of the list.
    void scrolledToEnd();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    QSize viewportSizeHint() const override;

private:
    int rowTop(int index) const;
    int rowAt(int y) const;
    int contentHeight() const;
    void updateRange();
    void placeRows();

    int _rowHeight;
    RowFactory _factory;
    int _rowCount = 0;
    int _tallRow = -1;
    int _tallHeight = 0;
    bool _resetting = false;
    QHash<int, QWidget*> _built;
};

// A row's plain-text label in the book's font at `px`, in `color`.
QLabel* rowTextLabel(const QString& text, double px, const QColor& color, QWidget* parent);

}  // namespace softdesk
