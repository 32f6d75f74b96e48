#pragma once

// The message list of the chat view. A conversation can hold thousands of
// messages, so nothing here is a widget per message: the places of all
// bubbles are computed once per width (text heights cached by text), only
// the bubbles in view are painted, and one read-only plain-text field is
// laid over the bubble under the mouse so its text can be selected and
// copied (it wraps as the painted text does, long words included).

#include "bloc/messenger/chat_message.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QRect>
#include <QVector>

class QPlainTextEdit;
class QToolButton;

namespace softdesk {

class ChatMessageListWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Where one message stands in the content (content coordinates: not
    // moved by the scroll position).
    struct Bubble {
        bool own = false;
        bool dateLine = false;  // a date line stands above it
        QString dateText;
        QRect dateRect;
        QRect bubble;
        QRect text;
        QRect time;
        QRect avatar;  // empty: no avatar drawn beside this one
        int top = 0;   // the row, from the gap above it (or its date line)
        int bottom = 0;
    };

    static constexpr int kMaxBubbleWidth = 300;
    static constexpr int kSideGap = 10;
    static constexpr int kAuthorChangeGap = 15;
    static constexpr int kSameAuthorGap = 2;
    static constexpr int kAvatarSize = 30;

    explicit ChatMessageListWidget(QWidget* parent = nullptr);
    ~ChatMessageListWidget() override;

    // `newestFirst` as the chat controllers give them; shown oldest on top.
    // At the newest message before, at the newest after; else the view
    // keeps its place.
    void setMessages(const QList<ChatMessage>& newestFirst, const ChatUserPtr& currentUser);

    int count() const { return int(_messages.size()); }
    // Oldest first.
    const ChatMessage& message(int index) const { return _messages[index]; }
    const Bubble& bubble(int index) const;
    int dateLineCount() const;
    bool showsAvatars() const { return _avatars; }
    int contentHeight() const { return _contentHeight; }

    // The newest message is in view (the view follows new ones then).
    bool isAtNewest() const;
    void scrollToNewest();
    QToolButton* scrollBackButton() const { return _scrollBack; }

    // The selectable text over the bubble `index` (-1: none).
    void showSelectable(int index);
    int selectableIndex() const { return _selectable; }
    QPlainTextEdit* selectableText() const { return _label; }
    // The message under a point of the viewport (-1: none).
    int bubbleAt(const QPoint& viewportPos) const;
    // A rectangle of the content in viewport coordinates.
    QRect toViewport(const QRect& contentRect) const;

    static QString dateLineText(const QDate& date);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize textSize(const QString& text, int maxWidth);
    // Lays the bubbles out for the width now; while hidden only marks them
    // stale (a hidden view has no width of its own yet).
    void relayout(bool evenHidden = false);
    void ensureLaidOut() const;
    void placeOverlays();
    void updateScrollBack();

    QList<ChatMessage> _messages;  // oldest first
    ChatUserPtr _currentUser;
    QVector<Bubble> _bubbles;
    int _contentHeight = 0;
    bool _avatars = false;
    bool _followNewest = true;
    bool _relayouting = false;
    bool _stale = true;
    // Text sizes by text, valid for one wrap width.
    QHash<QString, QSize> _textSizes;
    int _textSizesWidth = -1;
    int _selectable = -1;
    QPlainTextEdit* _label;
    QToolButton* _scrollBack;
};

}  // namespace softdesk
