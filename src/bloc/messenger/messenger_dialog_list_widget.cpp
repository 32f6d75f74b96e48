#include "bloc/messenger/messenger_dialog_list_widget.h"

#include "bloc/messenger/messenger_view_widget.h"
#include "ui/painting/styles.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace softdesk {

namespace {

// Rows made beyond each edge of the view, so a short scroll shows rows at once.
constexpr int kDialogListOverscan = 2;
// The scroll bar's step for an arrow key or a wheel notch's line.
constexpr int kDialogListStep = 20;
const QColor kDialogListRule(0xE0, 0xE0, 0xE0);

// A row may go while it handles its own click (the tap opens a chat, which
// can bring a new list): it leaves the screen now and is deleted later.
void discard(MessengerDialogRow* row) {
    row->hide();
    row->disconnect();
    row->deleteLater();
}

}  // namespace

MessengerDialogListWidget::MessengerDialogListWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("MessengerDialogList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    verticalScrollBar()->setSingleStep(kDialogListStep);
    // The fonts follow the window's width: every height changes with them.
    followDisplay(this, [this] {
        _laidOutWidth = -1;
        relayout();
    });
}

void MessengerDialogListWidget::setDialogs(std::vector<MessengerDialog> dialogs) {
    if (dialogs == _dialogs && _laidOutWidth == viewport()->width()) return;
    _dialogs = std::move(dialogs);
    relayout(true);
}

QList<MessengerDialogRow*> MessengerDialogListWidget::rows() const {
    QList<MessengerDialogRow*> out;
    for (const auto& [index, row] : _built)
        out << row;
    return out;
}

MessengerDialogRow* MessengerDialogListWidget::rowWidget(int index) const {
    const auto it = _built.find(index);
    return it == _built.end() ? nullptr : it->second;
}

QRect MessengerDialogListWidget::rowRect(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    return QRect(0, _tops[index], viewport()->width(), _tops[index + 1] - _tops[index] - _divider);
}

void MessengerDialogListWidget::scrollToRow(int index) {
    if (rowCount() == 0) return;
    verticalScrollBar()->setValue(_tops[std::clamp(index, 0, rowCount() - 1)]);
}

void MessengerDialogListWidget::dropRows() {
    for (const auto& [index, row] : _built)
        discard(row);
    _built.clear();
}

void MessengerDialogListWidget::relayout(bool newDialogs) {
    const int width = viewport()->width();
    const QFont subtitleFont = MessengerDialogRow::subtitleFont();
    if (!newDialogs && width == _laidOutWidth && subtitleFont == _laidOutFont &&
        int(_tops.size()) == rowCount() + 1) {
        placeRows();
        return;
    }
    // A new list at the same width and fonts keeps the rows of dialogs it
    // still holds unchanged, and the row being pressed, wherever they move:
    // a click goes to the dialog it was pressed on.
    std::map<QString, MessengerDialogRow*> kept;
    if (width == _laidOutWidth && subtitleFont == _laidOutFont) {
        for (const auto& [index, row] : _built)
            kept.emplace(row->dialog().id, row);
        _built.clear();
    }
    _laidOutWidth = width;
    _laidOutFont = subtitleFont;
    dropRows();
    _divider = qRound(styles::getDividerHeight());
    const int titleHeight = QFontMetrics(MessengerDialogRow::titleFont()).height();
    const QFontMetricsF metrics(subtitleFont);
    const int lineSpacing = QFontMetrics(subtitleFont).lineSpacing();
    const int textWidth = MessengerDialogRow::textWidth(width);
    const QString you = MessengerDialogRow::youPrefix();
    _tops.assign(_dialogs.size() + 1, 0);
    int top = 0;
    for (std::size_t i = 0; i < _dialogs.size(); ++i) {
        _tops[i] = top;
        const QString text = MessengerDialogRow::subtitleText(_dialogs[i], you);
        const int lines = MessengerDialogSubtitle::lineCount(text, subtitleFont, metrics, textWidth);
        top += MessengerDialogRow::heightFor(lines, titleHeight, lineSpacing) + _divider;
    }
    _tops.back() = top;
    for (std::size_t i = 0; i < _dialogs.size() && !kept.empty(); ++i) {
        const auto it = kept.find(_dialogs[i].id);
        if (it == kept.end() || _built.count(int(i))) continue;
        if (it->second->dialog() == _dialogs[i] || it->second->isPressed()) {
            _built[int(i)] = it->second;
            kept.erase(it);
        }
    }
    for (const auto& [id, row] : kept)
        discard(row);
    updateRange();
    placeRows();
    viewport()->update();
}

int MessengerDialogListWidget::rowAt(int y) const {
    if (rowCount() == 0) return 0;
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(_tops.begin(), _tops.end() - 1, y);
    return std::clamp(int(it - _tops.begin()) - 1, 0, rowCount() - 1);
}

void MessengerDialogListWidget::updateRange() {
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, contentHeight() - page));
}

void MessengerDialogListWidget::placeRows() {
    if (rowCount() == 0) {
        dropRows();
        return;
    }
    const int offset = verticalScrollBar()->value();
    const int first = std::max(0, rowAt(offset) - kDialogListOverscan);
    const int last = std::min(rowCount() - 1, rowAt(offset + viewport()->height()) + kDialogListOverscan);
    for (auto it = _built.begin(); it != _built.end();) {
        if (it->first < first || it->first > last) {
            discard(it->second);
            it = _built.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        MessengerDialogRow*& row = _built[i];
        // A row kept pressed through an update shows the dialog's news once
        // let go.
        if (row && !row->isPressed() && !(row->dialog() == _dialogs[i])) {
            discard(row);
            row = nullptr;
        }
        if (!row) {
            row = new MessengerDialogRow(_dialogs[i], viewport());
            connect(row, &MessengerDialogRow::tapped, this,
                    [this, row] { emit dialogTapped(row->dialog()); });
            connect(row, &MessengerDialogRow::released, this,
                    [this] { QTimer::singleShot(0, this, [this] { placeRows(); }); });
        }
        const QRect r = rowRect(i);
        row->setGeometry(0, r.top() - offset, r.width(), r.height());
        if (!row->isVisible()) row->show();
    }
}

void MessengerDialogListWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (viewport()->width() != _laidOutWidth) {
        relayout();
        return;
    }
    updateRange();
    placeRows();
}

void MessengerDialogListWidget::scrollContentsBy(int, int) {
    placeRows();
    viewport()->update();
}

void MessengerDialogListWidget::paintEvent(QPaintEvent*) {
    // The rule under each row, indented like the row titles (as a list
    // separator draws it).
    if (rowCount() == 0) return;
    QPainter p(viewport());
    p.setPen(QPen(kDialogListRule, 1));
    const int offset = verticalScrollBar()->value();
    const int left = qRound(styles::getSizeTileTitle());
    const int right = viewport()->width() - 1 - qRound(styles::getFontSizeLarge());
    const int first = rowAt(offset);
    const int last = rowAt(offset + viewport()->height());
    for (int i = first; i <= last; ++i) {
        const QRect rule(0, _tops[i + 1] - _divider - offset, viewport()->width(), _divider);
        const int y = rule.center().y();
        p.drawLine(left, y, right, y);
    }
}

QSize MessengerDialogListWidget::viewportSizeHint() const { return QSize(320, 5 * 72); }

}  // namespace softdesk
