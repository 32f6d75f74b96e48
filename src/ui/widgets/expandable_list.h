#pragma once

#include <QFrame>
#include <QList>
#include <QScrollArea>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace softdesk {

// A list row that a tap expands or collapses; expanded, it is tinted and
// shows its tray (the actions under it).
class ExpandableRow : public QFrame {
    Q_OBJECT
public:
    int index() const { return _index; }
    bool isExpanded() const { return _expanded; }
    // Changes the expansion without telling the list.
    void setExpanded(bool expanded);
    void toggle();

signals:
    void expansionChanged(int index, bool expanded);

protected:
    // Named `namePrefix` followed by the index.
    ExpandableRow(const QString& namePrefix, int index, QWidget* parent);

    // The row's layout, top to bottom: its line first, the tray last.
    QVBoxLayout* rowLayout() const { return _rowLayout; }
    // The kit's gap of 8 logical pixels at this display width.
    int padding() const { return _padding; }
    // Puts `tray` last in the column, shown only while the row is expanded;
    // the row starts collapsed.
    void setTray(QWidget* tray);
    // A plain-text label (outside text is never read as markup).
    static QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _index;
    bool _expanded = false;
    int _padding = 0;
    QVBoxLayout* _rowLayout = nullptr;
    QWidget* _tray = nullptr;
};

// Rows in a white scroll view, separated by lines, one expanded at most.
class ExpandableList : public QScrollArea {
    Q_OBJECT
public:
    std::optional<int> expandedIndex() const { return _expandedIndex; }
    // Opens that row (none: closes the open one), as a rebuilt list keeps it.
    void setExpandedIndex(std::optional<int> index);

protected:
    using RowMaker = std::function<ExpandableRow*(int index, QWidget* content)>;
    // `logTag` names the list in its log lines; the content widget is named
    // `contentName`.
    ExpandableList(QString logTag, const QString& contentName, Qt::ScrollBarPolicy verticalPolicy,
                   QWidget* parent);

    // Fills the list with `count` rows that `makeRow` makes.
    void setRows(int count, const RowMaker& makeRow);
    template <typename Row>
    QList<Row*> rowsAs() const {
        QList<Row*> out;
        out.reserve(_rows.size());
        for (ExpandableRow* row : _rows)
            out << static_cast<Row*>(row);
        return out;
    }

private:
    void onExpansionChanged(int index);

    QString _logTag;
    QString _contentName;
    std::optional<int> _expandedIndex;
    QList<ExpandableRow*> _rows;
};

}  // namespace softdesk
