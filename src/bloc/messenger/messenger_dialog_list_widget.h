#pragma once

#include "models/messenger/messenger_dialog.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <map>
#include <vector>

namespace softdesk {

class MessengerDialogRow;

// The manager's dialogs, one row each with a thin rule under it. Row
// widgets are made only for the rows in view (and a few around them) and
// dropped when they leave it, so ten thousand dialogs cost what a
// screenful costs; the heights of the others come from their texts, as the
// row would lay itself out (one or two lines of the last message).
class MessengerDialogListWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MessengerDialogListWidget(QWidget* parent = nullptr);

    // Shows `dialogs` in their order; the scroll position stays where it was
    // (as far as the new list reaches).
    void setDialogs(std::vector<MessengerDialog> dialogs);
    const std::vector<MessengerDialog>& dialogs() const { return _dialogs; }
    int rowCount() const { return int(_dialogs.size()); }

    // The rows made now, top to bottom.
    QList<MessengerDialogRow*> rows() const;
    MessengerDialogRow* rowWidget(int index) const;
    // The row's place in the whole list (not moved by the scroll position).
    QRect rowRect(int index) const;
    void scrollToRow(int index);

signals:
    void dialogTapped(const MessengerDialog& dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    QSize viewportSizeHint() const override;

private:
    // The heights of every row at the viewport's width and the window's
    // fonts; the rows made are made anew (their fonts follow the window).
    // `newDialogs`: the list changed, at the same width the rows it still
    // holds are kept.
    void relayout(bool newDialogs = false);
    void updateRange();
    void placeRows();
    void dropRows();
    int rowAt(int y) const;
    int contentHeight() const { return _tops.empty() ? 0 : _tops.back(); }

    std::vector<MessengerDialog> _dialogs;
    // The top of each row in the list, and the list's height last.
    std::vector<int> _tops;
    int _divider = 1;
    int _laidOutWidth = -1;
    QFont _laidOutFont;
    std::map<int, MessengerDialogRow*> _built;
};

}  // namespace softdesk
