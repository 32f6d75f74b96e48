/*
 * A scrolling list of rows in which a click opens one row and closes the one open before. A click
 * makes the row toggle itself and emit expansionChanged; the list then closes the previous row
 * through setExpanded, which emits nothing, so the two do not call each other in a loop. setRows
 * must run before an index can be expanded.
 */
#include "ui/widgets/expandable_list.h"

#include "base/app_logs.h"
#include "ui/elements/list_separator.h"
#include "ui/painting/styles.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace softdesk {

ExpandableRow::ExpandableRow(const QString& namePrefix, int index, QWidget* parent)
    : QFrame(parent), _index(index) {
    // setExpanded uses this name as its style sheet selector, so the prefix must be valid as an
    // identifier there.
    setObjectName(namePrefix + QString::number(index));
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    _rowLayout = new QVBoxLayout(this);
    // Read once: a width of 400 gives 8, and so margins of 8, 4, 4 and 4.
    _padding = qRound(styles::displayWidth() * styles::multiplier8px);
    _rowLayout->setContentsMargins(_padding, _padding / 2, _padding / 2, _padding / 2);
    _rowLayout->setSpacing(_padding / 2);
}

// The tray is appended, so widgets laid out earlier stay above it. It starts hidden.
void ExpandableRow::setTray(QWidget* tray) {
    _tray = tray;
    _rowLayout->addWidget(tray);
    setExpanded(false);
}

QLabel* ExpandableRow::plainLabel(const QString& text, const QFont& font, const QColor& color,
                                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Text that looks like markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void ExpandableRow::setExpanded(bool expanded) {
    _expanded = expanded;
    if (_tray) _tray->setVisible(expanded);
    const QString tint = expanded ? styles::css(QColor::fromRgba(0x144BAE50)) : QStringLiteral("transparent");
    // The selector limits the tint to the row itself, so its children do not inherit it.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(objectName(), tint));
}

void ExpandableRow::toggle() {
    setExpanded(!_expanded);
    emit expansionChanged(_index, _expanded);
}

void ExpandableRow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing the button outside the row cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
    QFrame::mouseReleaseEvent(event);
}

ExpandableList::ExpandableList(QString logTag, const QString& contentName, Qt::ScrollBarPolicy verticalPolicy,
                               QWidget* parent)
    : QScrollArea(parent), _logTag(std::move(logTag)), _contentName(contentName) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(verticalPolicy);
}

// `makeRow` must return a row whose index is its position, because onExpansionChanged looks rows
// up by it. _rows is cleared before setWidget deletes the old content, so it does not keep
// pointers to deleted rows.
void ExpandableList::setRows(int count, const RowMaker& makeRow) {
    auto* content = new QWidget(this);
    content->setObjectName(_contentName);
    content->setStyleSheet(QStringLiteral("#%1 { background: white; }").arg(_contentName));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _rows.clear();
    _expandedIndex.reset();
    for (int i = 0; i < count; ++i) {
        if (i > 0) layout->addWidget(new ListSeparator(content));
        ExpandableRow* row = makeRow(i, content);
        connect(row, &ExpandableRow::expansionChanged, this,
                [this](int index, bool) { onExpansionChanged(index); });
        layout->addWidget(row);
        _rows << row;
    }
    layout->addStretch(1);
    setWidget(content);
}

// The clicked row has already changed itself. With row 2 open, a click on 5 closes 2 and stores 5;
// another click on 5 clears the index.
void ExpandableList::onExpansionChanged(int index) {
    log.d(_logTag + ":onExpansionChanged " + QString::number(index));
    if (_expandedIndex && *_expandedIndex != index && *_expandedIndex < _rows.size())
        _rows[*_expandedIndex]->setExpanded(false);
    _expandedIndex = _expandedIndex == index ? std::nullopt : std::optional<int>(index);
}

// An index out of range closes the whole list. No signal is emitted, so _expandedIndex is set here
// directly.
void ExpandableList::setExpandedIndex(std::optional<int> index) {
    if (index && (*index < 0 || *index >= _rows.size())) index.reset();
    for (ExpandableRow* row : _rows)
        row->setExpanded(index && row->index() == *index);
    _expandedIndex = index;
}

}  // namespace softdesk
