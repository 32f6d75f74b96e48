/*
 * Places row widgets by arithmetic on the scroll offset instead of a layout. A change of row
 * count, tall row or size first renews the scroll bar's range and then runs placeRows, which
 * deletes widgets outside the window, asks the factory for missing ones and moves the rest. _built
 * maps a row index to its live widget, so a deleted widget must leave the map in the same step.
 * While reset and resizeEvent change the range, _resetting holds back scrolledToEnd.
 */
#include "bloc/contact_book/components/contact_book_list_widget.h"

#include "ui/painting/styles.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace softdesk {

namespace {

// Rows made beyond each edge of the view, so a short scroll shows rows at once.
constexpr int kOverscanRows = 2;

}  // namespace

// The height is raised to at least 1 because rowAt divides by it.
ContactBookListWidget::ContactBookListWidget(int rowHeight, RowFactory factory, QWidget* parent)
    : QAbstractScrollArea(parent), _rowHeight(std::max(1, rowHeight)), _factory(std::move(factory)) {
    setObjectName(QStringLiteral("ContactBookList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    verticalScrollBar()->setSingleStep(_rowHeight / 2);
    // Rows take their sizes from the window's: a resize makes them anew.
    followDisplay(this, [this] {
        if (_rowCount > 0) reset(_rowCount);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // A shrinking range can clamp the scroll value and fire this signal, though nobody
        // scrolled.
        if (_resetting) return;
        // A list that fits its view has maximum 0 and does not report its end.
        if (value == verticalScrollBar()->maximum() && verticalScrollBar()->maximum() > 0)
            emit scrolledToEnd();
    });
}

// Without `unchanged` every made row is deleted; with it, a row survives only if its index is
// still below the new count. With a count of 0 no key passes, so no widget is left when placeRows
// returns early. _rowCount is set before the range because a clamped scroll value makes
// scrollContentsBy place rows straight away.
void ContactBookListWidget::reset(int rowCount, const std::function<bool(int index)>& unchanged) {
    _resetting = true;
    _rowCount = std::max(0, rowCount);
    for (auto it = _built.begin(); it != _built.end();) {
        if (it.key() < _rowCount && unchanged && unchanged(it.key())) {
            ++it;
        } else {
            delete it.value();
            it = _built.erase(it);
        }
    }
    if (_tallRow >= _rowCount) _tallRow = -1;
    updateRange();
    _resetting = false;
    placeRows();
    viewport()->update();
}

// The widget is deleted at once, so pointers to it are dead after the call. Taking it out of the
// map leaves a gap that placeRows fills through the factory, if the row is still in the window.
void ContactBookListWidget::rebuildRow(int index) {
    if (QWidget* row = _built.take(index)) delete row;
    placeRows();
}

// An index outside the list means no tall row, and a height below the normal one is raised to it,
// so the extra space is never negative.
void ContactBookListWidget::setTallRow(int index, int height) {
    _tallRow = index >= 0 && index < _rowCount ? index : -1;
    _tallHeight = std::max(height, _rowHeight);
    updateRange();
    placeRows();
    viewport()->update();
}

// Rows below the tall one are pushed down by its extra height. With rows of 64 and row 2 at 154,
// row 3 starts at 192 + 90 = 282.
int ContactBookListWidget::rowTop(int index) const {
    const int extra = _tallRow >= 0 && index > _tallRow ? _tallHeight - _rowHeight : 0;
    return index * _rowHeight + extra;
}

// The inverse of rowTop. With rows of 64 and row 2 at 154, y = 200 lies in row 2 (128 to 281), and
// y = 300 gives 3 + 18 / 64 = 3. The result may lie past the last row, so callers limit it
// themselves.
int ContactBookListWidget::rowAt(int y) const {
    if (y <= 0) return 0;
    if (_tallRow >= 0 && y >= rowTop(_tallRow)) {
        if (y < rowTop(_tallRow) + _tallHeight) return _tallRow;
        return _tallRow + 1 + (y - rowTop(_tallRow) - _tallHeight) / _rowHeight;
    }
    return y / _rowHeight;
}

QRect ContactBookListWidget::rowRect(int index) const {
    const int height = index == _tallRow ? _tallHeight : _rowHeight;
    return QRect(0, rowTop(index), viewport()->width(), height);
}

// The top of the row after the last is the bottom of the content, with the tall row's extra
// included.
int ContactBookListWidget::contentHeight() const { return _rowCount == 0 ? 0 : rowTop(_rowCount); }

void ContactBookListWidget::updateRange() {
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, contentHeight() - page));
}

void ContactBookListWidget::scrollToRow(int index) {
    // The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs bounds in
    // order.
    verticalScrollBar()->setValue(rowTop(std::clamp(index, 0, std::max(0, _rowCount - 1))));
}

void ContactBookListWidget::scrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

// With rows of 64, none tall, offset 640 and a view 320 high, the view spans rows 10 to 15 and the
// overscan widens that to 8 to 17.
void ContactBookListWidget::placeRows() {
    if (_rowCount == 0) return;
    const int offset = verticalScrollBar()->value();
    const int first = std::max(0, rowAt(offset) - kOverscanRows);
    const int last = std::min(_rowCount - 1, rowAt(offset + viewport()->height()) + kOverscanRows);
    for (auto it = _built.begin(); it != _built.end();) {
        if (it.key() < first || it.key() > last) {
            delete it.value();
            it = _built.erase(it);
        } else {
            ++it;
        }
    }
    const int width = viewport()->width();
    for (int i = first; i <= last; ++i) {
        QWidget* row = _built.value(i, nullptr);
        if (!row) {
            row = _factory(i, viewport());
            // A null from the factory is not stored, so the row stays blank and is asked for again
            // on the next pass.
            if (!row) continue;
            _built.insert(i, row);
        }
        const QRect r = rowRect(i);
        row->setGeometry(0, r.top() - offset, width, r.height());
        // A child created after its parent is on screen stays hidden until shown.
        if (!row->isVisible()) row->show();
    }
}

void ContactBookListWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    _resetting = true;
    updateRange();
    _resetting = false;
    placeRows();
}

void ContactBookListWidget::scrollContentsBy(int, int) {
    // Rows sit at absolute places in the viewport, so each scroll step moves them here; the rules
    // are painted from the same offset and need the repaint.
    placeRows();
    viewport()->update();
}

void ContactBookListWidget::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    const int offset = verticalScrollBar()->value();
    const int left = qRound(styles::getSizeTileTitle());
    const int right = viewport()->width() - qRound(styles::getFontSizeLarge());
    // Row 0 has no rule above it.
    const int first = std::max(1, rowAt(offset));
    const int last = std::min(_rowCount - 1, rowAt(offset + viewport()->height()) + 1);
    for (int i = first; i <= last; ++i) {
        const int y = rowTop(i) - offset;
        p.drawLine(left, y, right, y);
    }
}

QSize ContactBookListWidget::viewportSizeHint() const { return QSize(320, 5 * _rowHeight); }

QLabel* rowTextLabel(const QString& text, double px, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel would otherwise guess the format and render a name that contains markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(styles::font(QStringLiteral("Roboto"), px));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace softdesk
