#pragma once

#include "bloc/messenger/messenger_dialog_list_widget.h"
#include "bloc/messenger/messenger_state.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

class QFontMetricsF;
class QLabel;
class QVBoxLayout;

namespace softdesk {

class CoreBloc;
class ElidedLabel;
class EmptyPage;
class HyperlinkButton;
class MessengerBloc;
class PrimaryDelayButton;

// The last message of a dialog under its name: at most two lines, cut with
// an ellipsis, after a green "You: " when the manager wrote it. Drawn as
// plain text whatever the client wrote.
class MessengerDialogSubtitle : public QWidget {
    Q_OBJECT
public:
    MessengerDialogSubtitle(QString prefix, QString text, QWidget* parent = nullptr);

    const QString& prefix() const { return _prefix; }
    const QString& text() const { return _text; }
    // The lines the text takes at `width` (at most two).
    int lineCount(int width) const;
    // The same for any text in `font` (`metrics` are the font's), without a
    // widget: the list's rows out of view are measured with it.
    static int lineCount(const QString& text, const QFont& font, const QFontMetricsF& metrics, int width);
    // The lines as drawn at the current width, the last one cut.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _prefix;
    QString _text;
};

// One row of the dialog list: the channel picture with the unread dot, the
// dialog's name and its last message.
class MessengerDialogRow : public QWidget {
    Q_OBJECT
public:
    explicit MessengerDialogRow(MessengerDialog dialog, QWidget* parent = nullptr);

    // The fonts of the name and of the last message at the window's size.
    static QFont titleFont();
    static QFont subtitleFont();
    // The translated "You: " of the manager's own last message.
    static QString youPrefix();
    // The subtitle's text: `you` first when the manager wrote last.
    static QString subtitleText(const MessengerDialog& dialog, const QString& you);
    // The width left to the name and the last message in a row `width` wide.
    static int textWidth(int width);
    // The height the row lays itself out to, from the lines of its last
    // message and the fonts' line heights.
    static int heightFor(int subtitleLines, int titleHeight, int lineSpacing);

    const MessengerDialog& dialog() const { return _dialog; }
    QString pictureAsset() const;
    // The red dot of a dialog whose last message came from the client.
    QWidget* unreadDot() const { return _dot; }
    ElidedLabel* title() const { return _title; }
    MessengerDialogSubtitle* subtitle() const { return _subtitle; }
    // The button is down on this row.
    bool isPressed() const { return _pressed; }

signals:
    // Pressed and released on this row (a row moved by an update while
    // pressed still counts as under the pointer).
    void tapped();
    void released();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    MessengerDialog _dialog;
    bool _pressed = false;
    bool _movedWhilePressed = false;
    QWidget* _picture;
    QWidget* _dot = nullptr;
    ElidedLabel* _title;
    MessengerDialogSubtitle* _subtitle;
};

// The body of the dialog list page: the loading view, the error page with
// its reload (and one alert per new error), the page for an account
// without a messenger, or the queue with "Take a dialog" over the manager's
// dialogs. Follows the controller's states and the window size.
class MessengerViewWidget : public QWidget {
    Q_OBJECT
public:
    MessengerViewWidget(MessengerBloc* bloc, CoreBloc* core, QWidget* parent = nullptr);
    ~MessengerViewWidget() override;

    // What is shown now.
    QWidget* content() const { return _content; }
    // The dialog-list page's parts; none in the other states.
    QLabel* queueLabel() const { return _queueLabel; }
    PrimaryDelayButton* takeButton() const { return _takeButton; }
    EmptyPage* emptyPage() const { return _empty; }
    MessengerDialogListWidget* list() const { return _list; }
    // The rows made now (those in view and a few around them).
    QList<MessengerDialogRow*> rows() const;
    // The links of the page for an account without a messenger.
    QList<HyperlinkButton*> integrationLinks() const;

    // Opens the dialog's chat page, as a tap on its row does.
    void openDialog(const MessengerDialog& dialog);

private:
    void _onCoreState();
    void _build();
    void _setContent(QWidget* content);
    void _showLoaded(const MessengerLoadedState& state);
    void _showDialogs(const std::vector<MessengerDialog>& dialogs);
    QWidget* _noTarnIdPage(long long projectId);

    QPointer<MessengerBloc> _bloc;
    QPointer<CoreBloc> _core;
    // The last state built, to tell a new error from the one on screen.
    std::optional<MessengerState> _previousState;
    std::optional<QSize> _screenSize;
    QPointer<QWidget> _content;
    // The dialog-list page, kept while the list stays loaded so that the
    // button's delay and the scroll position survive a new list.
    QPointer<QLabel> _queueLabel;
    QPointer<PrimaryDelayButton> _takeButton;
    QPointer<QVBoxLayout> _listSlot;
    QPointer<EmptyPage> _empty;
    QPointer<MessengerDialogListWidget> _list;
};

}  // namespace softdesk
